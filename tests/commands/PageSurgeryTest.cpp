// Splitting, tiling and merging pages: the geometry, the document as it
// comes out (boxes, labels, names, outlines), undo and redo, cancelling,
// and the written file as it renders.
#include "commands/PageSurgery.h"
#include "commands/PageSurgeryCommands.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "shapes/PDFPageShape.h"
#include "shapes/ShapeKinds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <mutex>

using namespace VRL_PageSurgery;
using plat::PDFDisplayBox;

namespace {

constexpr double X = kNoCut;

void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

// ---- geometry --------------------------------------------------------------------------------

TEST(PageSurgeryGeometry, SplitBoxes)
{
    struct Case
    {
        QRectF media;
        QPointF point;
        std::optional<SplitBoxes> expected;
    };
    const QRectF letter(0, 0, 612, 792);
    const Case cases[] = {
        { letter, { 200, X }, SplitBoxes { { 0, 0, 200, 792 }, { 200, 0, 412, 792 } } },
        { letter, { X, 300 }, SplitBoxes { { 0, 300, 612, 492 }, { 0, 0, 612, 300 } } },
        // At or beyond the far edge, at or before the near one: no cut.
        { letter, { 612, X }, std::nullopt },
        { letter, { X, 792 }, std::nullopt },
        { letter, { 0, X }, std::nullopt },
        { letter, { X, -5 }, std::nullopt },
        // Both coordinates cut nothing, or both cut: nothing happens.
        { letter, { X, X }, std::nullopt },
        { letter, { 100, 100 }, std::nullopt },
        // A box away from the origin: the cut is measured from its origin.
        { QRectF(10, 20, 600, 800), { 100, X }, SplitBoxes { { 10, 20, 100, 800 }, { 110, 20, 500, 800 } } },
    };
    for (const Case& c : cases) {
        const auto boxes = splitBoxes(c.media, c.point);
        ASSERT_EQ(boxes.has_value(), c.expected.has_value()) << c.point.x() << " " << c.point.y();
        if (boxes) {
            expectRect(boxes->first, c.expected->first, "first");
            expectRect(boxes->second, c.expected->second, "second");
        }
    }
}

TEST(PageSurgeryGeometry, TilesOfA600By800PageTwoByTwoWithOverlaps)
{
    const auto tiles = tileBoxes(QRectF(0, 0, 600, 800), QSizeF(20, 10), 2, 2);
    ASSERT_EQ(tiles.size(), 4u);
    // Top left, top right, bottom left, bottom right.
    const QRectF outer[]
        = { { -5, 390, 310, 420 }, { 295, 390, 310, 420 }, { -5, -10, 310, 420 }, { 295, -10, 310, 420 } };
    const QRectF inner[]
        = { { -5, 410, 300, 400 }, { 305, 410, 300, 400 }, { -5, -10, 300, 400 }, { 305, -10, 300, 400 } };
    for (size_t i = 0; i < 4; ++i) {
        expectRect(tiles[i].outer, outer[i], "outer");
        expectRect(tiles[i].inner, inner[i], "inner");
    }
}

TEST(PageSurgeryGeometry, TileGridEdgeCases)
{
    // One tile without overlap is the page.
    const auto one = tileBoxes(QRectF(0, 0, 600, 800), QSizeF(0, 0), 1, 1);
    ASSERT_EQ(one.size(), 1u);
    expectRect(one[0].outer, { 0, 0, 600, 800 }, "outer");
    expectRect(one[0].inner, { 0, 0, 600, 800 }, "inner");
    // Three across: the middle column loses the overlap on both sides.
    const auto row = tileBoxes(QRectF(0, 0, 300, 100), QSizeF(0, 12), 3, 1);
    ASSERT_EQ(row.size(), 3u);
    expectRect(row[1].outer, { 94, 0, 112, 100 }, "middle outer");
    expectRect(row[1].inner, { 106, 0, 88, 100 }, "middle inner");
    expectRect(row[2].inner, { 206, 0, 100, 100 }, "last inner");

    struct Case
    {
        quint64 across, down;
        QSizeF overlap;
        bool allowed;
    };
    const Case cases[] = {
        { 1, 1, { 0, 0 }, true },
        { 100, 100, { 5, 5 }, true },
        { 0, 2, { 0, 0 }, false },
        { 2, 0, { 0, 0 }, false },
        { 101, 1, { 0, 0 }, false },
        { 1, 1000000, { 0, 0 }, false },
        { 2, 2, { -1, 0 }, false },
        { 2, 2, { 0, -0.5 }, false },
        { 2, 2, { NAN, 0 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileGridProblem(c.across, c.down, c.overlap).isEmpty(), c.allowed)
            << c.across << "x" << c.down;
        EXPECT_EQ(tileBoxes(QRectF(0, 0, 600, 800), c.overlap, c.across, c.down).empty(), !c.allowed);
    }
}

TEST(PageSurgeryGeometry, MergeLayouts)
{
    const QList<QSizeF> sizes { { 300, 400 }, { 500, 200 } };
    const MergeLayout stacked = mergeLayout(sizes, true);
    EXPECT_EQ(stacked.size, QSizeF(500, 600));
    expectRect(stacked.rects[0], { 100, 200, 300, 400 }, "first");
    expectRect(stacked.rects[1], { 0, 0, 500, 200 }, "second");
    const MergeLayout sideBySide = mergeLayout(sizes, false);
    EXPECT_EQ(sideBySide.size, QSizeF(800, 400));
    expectRect(sideBySide.rects[0], { 0, 0, 300, 400 }, "first");
    expectRect(sideBySide.rects[1], { 300, 100, 500, 200 }, "second");
}

TEST(PageSurgeryGeometry, WhatMayLeadToAPage)
{
    auto target = std::make_shared<plat::PDFPage>();
    const plat::PDFDestination there(target, QPointF(0, 0));
    auto goTo = std::make_shared<plat::PDFAnnotationLink>(QRectF(0, 0, 10, 10));
    goTo->setDestination(there);
    auto web = std::make_shared<plat::PDFAnnotationLink>(QRectF(0, 0, 10, 10));
    web->setMouseUpAction(std::make_shared<plat::PDFActionURL>(QUrl(QStringLiteral("https://example.org"))));
    auto push = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(0, 0, 10, 10), plat::PDFWidgetPushButtonControl);
    auto pushGoTo = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(0, 0, 10, 10), plat::PDFWidgetPushButtonControl);
    pushGoTo->setMouseUpAction(std::make_shared<plat::PDFActionGoTo>(there));
    auto check = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(0, 0, 10, 10), plat::PDFWidgetCheckBoxControl);
    auto radio = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(0, 0, 10, 10), plat::PDFWidgetRadioButtonControl);
    auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(annotationPotentiallyHasInternalLink(*goTo));
    EXPECT_FALSE(annotationPotentiallyHasInternalLink(*web));
    EXPECT_TRUE(annotationPotentiallyHasInternalLink(*push));
    EXPECT_TRUE(annotationPotentiallyHasInternalLink(*pushGoTo));
    EXPECT_FALSE(annotationPotentiallyHasInternalLink(*check));
    EXPECT_FALSE(annotationPotentiallyHasInternalLink(*radio));
    EXPECT_FALSE(annotationPotentiallyHasInternalLink(*note));
}

// ---- the document ---------------------------------------------------------------------------

QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The share of pixels of two images of one size that differ clearly.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())
                > 96)
                ++differing;
        }
    return double(differing) / double(qint64(a.width()) * a.height());
}

class PageSurgery : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void open(int pages, QSizeF size = plat::testing::kLetter)
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Page %1").arg(i + 1);
        const QString path = dir.filePath(QStringLiteral("in.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts, size)));
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        document.progress()->setWrapUpDelay(0);
        document.progress()->setAnimationDuration(0);
        undo()->setGroupsByEvent(false);
        commands = VRL_PageSurgeryCommands::install(&document);
        commands->onFinished = [this] { ++finished; };
    }
    std::shared_ptr<VRL_PDFDocument> pdf() const { return document.sourcePDFDocument(); }
    std::shared_ptr<VRL_PDFPage> page(qint64 i) const { return document.objectInPagesAtIndex(i); }
    plat::UndoManager* undo() const { return document.undoManager(); }
    bool waitForRun()
    {
        const int before = finished;
        return plat::EventPump::until([&] { return finished > before || !commands->isRunning(); }, 60000);
    }
    QString write(const QString& name)
    {
        const QString path = dir.filePath(name);
        QString reason;
        EXPECT_TRUE(document.writePDFDocument(*pdf(), path, &reason)) << reason.toStdString();
        const auto check = plat::testing::qpdfCheck(path);
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        return path;
    }
    // Page n (1-based) of a file as MuPDF's own tool draws it at 72 dpi.
    QImage draw(const QString& path, int n)
    {
        const QString png = dir.filePath(QStringLiteral("draw-%1.png").arg(++m_draws));
        int code = -1;
        const QString out = runTool(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
                QStringLiteral("-o"), png, path, QString::number(n) },
            &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    PDFVarnelDocument document;
    VRL_PageSurgeryCommands* commands = nullptr;
    int finished = 0;
    int m_draws = 0;
};

TEST_F(PageSurgery, SplittingOnePageVertically)
{
    open(10);
    const auto original = page(3);
    original->setPrivateLabel(QStringLiteral("Page $currentPageNumber"));
    ASSERT_TRUE(commands->splitPages({ original }, QPointF(200, X), QStringLiteral("Split Page Vertically")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 11);
    expectRect(page(3)->boundsForBox(PDFDisplayBox::Media), { 0, 0, 200, 792 }, "left");
    expectRect(page(4)->boundsForBox(PDFDisplayBox::Media), { 200, 0, 412, 792 }, "right");
    // The label was expanded before the suffix: it no longer follows the number.
    EXPECT_EQ(page(3)->label(), QStringLiteral("Page 4 (1)"));
    EXPECT_EQ(page(4)->label(), QStringLiteral("Page 4 (2)"));
    EXPECT_EQ(page(3)->sourceName(), QStringLiteral("Split Page"));
    EXPECT_EQ(page(4)->sourceName(), QStringLiteral("Split Page"));
    EXPECT_FALSE(document.longWindedOperationInProgress());
    EXPECT_EQ(document.progress()->topRibbonOutstandingRequests(), 0); // 8 pages or fewer: no ribbon

    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Split Page Vertically"));
    const auto left = page(3), right = page(4);
    undo()->undo();
    ASSERT_EQ(document.countOfPages(), 10);
    EXPECT_EQ(page(3), original);
    undo()->redo();
    ASSERT_EQ(document.countOfPages(), 11);
    EXPECT_EQ(page(3), left);
    EXPECT_EQ(page(4), right);
}

TEST_F(PageSurgery, SplittingHorizontallyKeepsPagesTheCutMisses)
{
    open(3);
    const auto small = page(1);
    small->setBoundsForBox(QRectF(0, 0, 612, 300), PDFDisplayBox::Media);
    ASSERT_TRUE(commands->splitPages(
        { page(0), page(1), page(2) }, QPointF(X, 300), QStringLiteral("Split Pages Horizontally")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 5);
    expectRect(page(0)->boundsForBox(PDFDisplayBox::Media), { 0, 300, 612, 492 }, "upper");
    expectRect(page(1)->boundsForBox(PDFDisplayBox::Media), { 0, 0, 612, 300 }, "lower");
    EXPECT_EQ(page(2), small); // a cut at its height leaves it alone
    expectRect(page(3)->boundsForBox(PDFDisplayBox::Media), { 0, 300, 612, 492 }, "upper");
    // One undo restores every page of the run.
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Split Pages Horizontally"));
    undo()->undo();
    EXPECT_EQ(document.countOfPages(), 3);
    EXPECT_EQ(page(1), small);
}

TEST_F(PageSurgery, SplitHalvesKeepFormFieldsAndLeaveLinksToPages)
{
    open(2);
    const auto original = page(0);
    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(20, 20, 30, 30));
    link->setDestination(plat::PDFDestination(page(1), QPointF(0, 0)));
    original->addAnnotation(link);
    auto button = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(60, 20, 30, 30), plat::PDFWidgetPushButtonControl);
    button->setMouseUpAction(
        std::make_shared<plat::PDFActionGoTo>(plat::PDFDestination(page(1), QPointF(0, 0))));
    original->addAnnotation(button);
    auto check = std::make_shared<plat::PDFAnnotationButtonWidget>(
        QRectF(100, 20, 30, 30), plat::PDFWidgetCheckBoxControl);
    check->setFieldName(QStringLiteral("agree"));
    original->addAnnotation(check);
    auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(140, 20, 30, 30));
    original->addAnnotation(note);
    // An outline that leads to the page goes with it, and comes back with undo.
    auto root = std::make_shared<plat::PDFOutline>();
    auto entry = std::make_shared<plat::PDFOutline>();
    entry->setDestination(plat::PDFDestination(original, QPointF(0, 0)));
    root->insertChild(entry, 0);
    pdf()->setOutlineRoot(root);

    ASSERT_TRUE(
        commands->splitPages({ original }, QPointF(X, 400), QStringLiteral("Split Page Horizontally")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 3);
    QStringList kinds;
    for (const auto& a : page(0)->annotations())
        kinds << a->type();
    EXPECT_EQ(kinds, (QStringList { QStringLiteral("Widget"), QStringLiteral("Text") }));
    EXPECT_EQ(root->numberOfChildren(), 0);
    const QString path = write(QStringLiteral("fields.pdf"));
    const QString fields = runTool(QStringLiteral("mutool"),
        { QStringLiteral("show"), path, QStringLiteral("trailer/Root/AcroForm/Fields") });
    EXPECT_GE(fields.count(QStringLiteral(" R")), 1) << fields.toStdString();
    undo()->undo();
    EXPECT_EQ(root->numberOfChildren(), 1);
    EXPECT_EQ(document.countOfPages(), 2);
}

TEST_F(PageSurgery, HalvesLeaveWhatTheDocumentDrawsOverEveryPageToTheDocument)
{
    open(1);
    page(0)->setPrivateLabel(QStringLiteral("Zebra"));
    document.setPageLabelMode(2); // the label drawn at the bottom of every page
    ASSERT_TRUE(
        commands->splitPages({ page(0) }, QPointF(X, 300), QStringLiteral("Split Page Horizontally")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 2);
    EXPECT_EQ(page(1)->label(), QStringLiteral("Zebra (2)"));
    // The document draws each half's own label once; the old page's label is
    // not part of the half's content (it would show under the new one).
    const QString shown = write(QStringLiteral("labels.pdf"));
    const QString lower = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), shown,
            QStringLiteral("-") });
    EXPECT_EQ(lower.count(QStringLiteral("Zebra")), 1) << lower.toStdString();
    EXPECT_TRUE(lower.contains(QStringLiteral("Zebra (2)"))) << lower.toStdString();
    document.setPageLabelMode(0);
    const QString bare = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
            write(QStringLiteral("bare.pdf")), QStringLiteral("-") });
    EXPECT_FALSE(bare.contains(QStringLiteral("Zebra"))) << bare.toStdString();
}

TEST_F(PageSurgery, RotatedPageHalvesRenderAsThePageShows)
{
    open(1);
    const auto original = page(0);
    original->setRotation(90);
    // The page's drawing objects come along in the copies' content.
    auto oval = VRL_Oval::create(original, QRectF(400, 40, 60, 60));
    oval->setDrawsFill(true);
    oval->setFillColor(Qt::red);
    original->addShape(oval);
    const QImage shown = draw(write(QStringLiteral("before.pdf")), 1);
    ASSERT_EQ(shown.size(), QSize(792, 612));

    // A divider that looks horizontal, 200 points from the top of the page as shown.
    ASSERT_TRUE(
        commands->splitPages({ original }, QPointF(X, 412), QStringLiteral("Split Page Horizontally")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 2);
    EXPECT_EQ(page(0)->rotation(), 0);
    expectRect(page(0)->boundsForBox(PDFDisplayBox::Media), { 0, 412, 792, 200 }, "upper");
    expectRect(page(1)->boundsForBox(PDFDisplayBox::Media), { 0, 0, 792, 412 }, "lower");
    EXPECT_TRUE(page(0)->pageObjects().isEmpty());

    const QString after = write(QStringLiteral("after.pdf"));
    const QImage upper = draw(after, 1), lower = draw(after, 2);
    EXPECT_LT(differingShare(upper, shown.copy(0, 0, 792, 200)), 0.01);
    EXPECT_LT(differingShare(lower, shown.copy(0, 200, 792, 412)), 0.01);
    // The oval is drawn in the halves' content.
    const auto hasRed = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(shown));
    EXPECT_TRUE(hasRed(upper) || hasRed(lower));
}

TEST_F(PageSurgery, ManyPagesShowTheRibbonAndCancelKeepsWhatWasSplit)
{
    // Enough pages that the cancel lands while the worker is still at work.
    open(60);
    QList<std::shared_ptr<VRL_PDFPage>> all;
    for (qint64 i = 0; i < 60; ++i)
        all << page(i);
    // The last page, split first, has a drawing object: the worker draws it
    // under the page's drawing lock, held here until the cancel is asked for.
    all[59]->addShape(VRL_Oval::create(all[59], QRectF(400, 40, 60, 60)));
    std::unique_lock drawing(all[59]->drawLock());
    ASSERT_TRUE(commands->splitPages(all, QPointF(300, X), QStringLiteral("Split Pages Vertically")));
    EXPECT_TRUE(document.longWindedOperationInProgress());
    EXPECT_EQ(document.progress()->progressText(), QStringLiteral("Splitting 60 Pages"));
    EXPECT_EQ(document.progress()->progressMaximum(), 60);
    ASSERT_TRUE(plat::EventPump::until([&] { return document.progress()->progressValue() >= 1; }, 60000));
    // Cancel while the worker splits a page: it stops after that page.
    document.progress()->setUserCancelRequested(true);
    drawing.unlock();
    ASSERT_TRUE(waitForRun());
    EXPECT_FALSE(document.longWindedOperationInProgress());
    EXPECT_EQ(document.progress()->progressText(), QStringLiteral("Splitting Pages Aborted"));
    const qint64 count = document.countOfPages();
    EXPECT_EQ(count, 61);
    // The last pages of the list were split first.
    EXPECT_EQ(page(count - 1)->sourceName(), QStringLiteral("Split Page"));
    EXPECT_EQ(page(0), all[0]);
    undo()->undo();
    EXPECT_EQ(document.countOfPages(), 60);
    EXPECT_EQ(page(59), all[59]);
    EXPECT_TRUE(
        plat::EventPump::until([&] { return document.progress()->topRibbonOutstandingRequests() == 0; }));
}

TEST_F(PageSurgery, TilingOnePageIsOneUndoStep)
{
    open(2, QSizeF(600, 800));
    const auto original = page(0);
    original->setPrivateLabel(QStringLiteral("A"));
    EXPECT_TRUE(commands->tilePages({ original }, QSizeF(20, 10), 2, 2).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 5);
    const QRectF outer[]
        = { { -5, 390, 310, 420 }, { 295, 390, 310, 420 }, { -5, -10, 310, 420 }, { 295, -10, 310, 420 } };
    const QRectF inner[]
        = { { -5, 410, 300, 400 }, { 305, 410, 300, 400 }, { -5, -10, 300, 400 }, { 305, -10, 300, 400 } };
    for (int i = 0; i < 4; ++i) {
        // The media box reaches beyond the page, the crop box with it.
        expectRect(page(i)->boundsForBox(PDFDisplayBox::Media), outer[i], "media");
        expectRect(page(i)->boundsForBox(PDFDisplayBox::Crop), outer[i], "crop");
        expectRect(page(i)->boundsForBox(PDFDisplayBox::Trim), inner[i], "trim");
        EXPECT_EQ(page(i)->label(), QStringLiteral("A (%1)").arg(i + 1));
        EXPECT_EQ(page(i)->sourceName(), QStringLiteral("Tiled Page"));
    }
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Tile Page"));
    undo()->undo();
    ASSERT_EQ(document.countOfPages(), 2);
    EXPECT_EQ(page(0), original);

    // The top-left tile shows the top-left part of the page.
    undo()->redo();
    const QString path = write(QStringLiteral("tiles.pdf"));
    const QImage tile = draw(path, 1);
    const QImage whole = draw(dir.filePath(QStringLiteral("in.pdf")), 1);
    ASSERT_EQ(tile.size(), QSize(310, 420));
    // Tile pixel (5, 10) is page pixel (0, 0); compare the part inside the page.
    EXPECT_LT(differingShare(tile.copy(5, 10, 305, 410), whole.copy(0, 0, 305, 410)), 0.01);
}

TEST_F(PageSurgery, TilingSeveralPagesAsksFirstAndEmptiesTheHistory)
{
    open(3, QSizeF(600, 800));
    const auto first = page(0), second = page(1);
    document.objectInPagesAtIndex(2)->setLabel(QStringLiteral("kept")); // something to undo
    ASSERT_TRUE(undo()->canUndo());
    const auto answer = [&](bool proceed) {
        commands->tilePagesAfterConfirmation({ first, second }, QSizeF(0, 0), 1, 2);
        plat::Alert* alert = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            for (plat::Alert* shown : commands->findChildren<plat::Alert*>())
                if (shown->messageBox() && shown->messageBox()->isVisible())
                    alert = shown;
            return alert != nullptr;
        }));
        EXPECT_EQ(alert->messageText(), QStringLiteral("This action cannot be undone."));
        EXPECT_EQ(
            alert->informativeText(), QStringLiteral("If you proceed the undo history will be cleared."));
        alert->pressButton(proceed ? 1000 : 1001);
    };
    answer(false);
    plat::EventPump::endEvent();
    EXPECT_FALSE(commands->isRunning());
    EXPECT_EQ(document.countOfPages(), 3);
    EXPECT_TRUE(undo()->canUndo());

    answer(true);
    ASSERT_TRUE(plat::EventPump::until([&] { return finished == 1; }, 60000));
    EXPECT_EQ(document.countOfPages(), 5);
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(page(4)->label(), QStringLiteral("kept"));
}

// How many embedded font programs a file holds.
int fontProgramsIn(const QString& path, const QString& scratch)
{
    int code = -1;
    const QString out = runTool(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, scratch }, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    QFile f(scratch);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count("/FontFile"));
}

TEST_F(PageSurgery, TilesOfSeveralPagesShareTheFontsInTheWrittenFile)
{
    open(3);
    const int fontsBefore
        = fontProgramsIn(dir.filePath(QStringLiteral("in.pdf")), dir.filePath(QStringLiteral("in.qdf")));
    ASSERT_GE(fontsBefore, 1);
    ASSERT_TRUE(commands->tilePages({ page(0), page(1), page(2) }, QSizeF(0, 0), 2, 2).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 12);
    const QString path = write(QStringLiteral("tiles.pdf"));
    // One copy of the font for all the tiles, as in the file they came from.
    EXPECT_EQ(fontProgramsIn(path, dir.filePath(QStringLiteral("tiles.qdf"))), fontsBefore);
    const QImage whole = draw(dir.filePath(QStringLiteral("in.pdf")), 1);
    for (int k = 0; k < 3; ++k) {
        // Each page's top-left tile shows its text and its top-left quarter.
        const int tile = 4 * k + 1;
        const QString text = runTool(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QString::number(tile), QStringLiteral("-l"), QString::number(tile), path,
                QStringLiteral("-") });
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(k + 1)))
            << tile << ": " << text.toStdString();
        if (k == 0) {
            EXPECT_LT(differingShare(draw(path, tile), whole.copy(0, 0, 306, 396)), 0.01);
        }
    }
}

// What a written file's page draws: the object its resources name /Fx and
// its content streams, as qpdf reads them ("12 0 R").
struct DrawnThrough
{
    QString form;
    QString formSubtype;
    QStringList contents;
};

std::vector<DrawnThrough> drawnThrough(const QString& path)
{
    const QString out = runTool(QStringLiteral("qpdf"),
        { QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), QStringLiteral("--json-key=pages"),
            path });
    const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    const auto object = [&](const QJsonValue& ref) {
        const QJsonObject o = objects.value(QStringLiteral("obj:") + ref.toString()).toObject();
        return o.contains(QStringLiteral("stream"))
            ? o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict")).toObject()
            : o.value(QStringLiteral("value")).toObject();
    };
    const auto resolved = [&](const QJsonValue& v) { return v.isString() ? object(v) : v.toObject(); };
    std::vector<DrawnThrough> pages;
    for (const QJsonValue& p : json.value(QStringLiteral("pages")).toArray()) {
        DrawnThrough drawn;
        const QJsonObject page = object(p.toObject().value(QStringLiteral("object")));
        const QJsonObject xobjects
            = resolved(resolved(page.value(QStringLiteral("/Resources"))).value(QStringLiteral("/XObject")));
        drawn.form = xobjects.value(QStringLiteral("/Fx")).toString();
        if (!drawn.form.isEmpty())
            drawn.formSubtype = object(drawn.form).value(QStringLiteral("/Subtype")).toString();
        for (const QJsonValue& c : p.toObject().value(QStringLiteral("contents")).toArray())
            drawn.contents << c.toString();
        pages.push_back(drawn);
    }
    return pages;
}

TEST_F(PageSurgery, TilesOfAPageDrawOneSharedFormAndLookAsThePageDid)
{
    open(4);
    // A turned page with a drawing object of its own among plain ones.
    page(1)->setRotation(90);
    // Annotations come along on every tile, a link to a page that stays too.
    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(20, 20, 30, 30));
    link->setDestination(plat::PDFDestination(page(3), QPointF(0, 0)));
    page(2)->addAnnotation(link);
    page(2)->addAnnotation(std::make_shared<plat::PDFAnnotationText>(QRectF(400, 700, 30, 30)));
    auto oval = VRL_Oval::create(page(1), QRectF(400, 40, 60, 60));
    oval->setDrawsFill(true);
    oval->setFillColor(Qt::red);
    page(1)->addShape(oval);
    const QString before = write(QStringLiteral("before.pdf"));
    const QImage shown[] = { draw(before, 1), draw(before, 2), draw(before, 3) };
    ASSERT_EQ(shown[1].size(), QSize(792, 612));

    ASSERT_TRUE(commands->tilePages({ page(0), page(1), page(2) }, QSizeF(0, 0), 2, 2).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 13);
    for (qint64 i = 8; i < 12; ++i) {
        QStringList kinds;
        for (const auto& a : page(i)->annotations())
            kinds << a->type();
        EXPECT_EQ(kinds, (QStringList { QStringLiteral("Link"), QStringLiteral("Text") })) << i;
        const auto copied = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(page(i)->annotations().at(0));
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->destination().page(), page(12)) << i;
    }
    const QString path = write(QStringLiteral("tiles.pdf"));

    // The page's content is in the file once: its four tiles draw one form
    // of it through one content stream; each page has a form of its own.
    const std::vector<DrawnThrough> tiles = drawnThrough(path);
    ASSERT_EQ(tiles.size(), 13u);
    QSet<QString> forms;
    for (size_t i = 0; i < 12; ++i) {
        const DrawnThrough& first = tiles[i / 4 * 4];
        EXPECT_FALSE(tiles[i].form.isEmpty()) << i;
        EXPECT_EQ(tiles[i].formSubtype, QStringLiteral("/Form")) << i;
        EXPECT_EQ(tiles[i].form, first.form) << i;
        EXPECT_EQ(tiles[i].contents.size(), 1) << i;
        EXPECT_EQ(tiles[i].contents, first.contents) << i;
        forms.insert(tiles[i].form);
    }
    EXPECT_EQ(forms.size(), 3);

    // Each tile shows its quarter of the page as it showed before.
    for (int k = 0; k < 3; ++k) {
        const int w = shown[k].width() / 2, h = shown[k].height() / 2;
        const QPoint corners[] = { { 0, 0 }, { w, 0 }, { 0, h }, { w, h } };
        for (int t = 0; t < 4; ++t) {
            const QImage tile = draw(path, 4 * k + t + 1);
            ASSERT_EQ(tile.size(), QSize(w, h)) << k << " " << t;
            EXPECT_LT(differingShare(tile, shown[k].copy(QRect(corners[t], QSize(w, h)))), 0.01)
                << k << " " << t;
        }
    }
}

// Pages are told to draw their own content alone from what they read for a
// drawing, without drawing them; a page with anything of the program's on
// it, or with annotations, is not, and is drawn into its copies.
TEST_F(PageSurgery, PagesTellWhetherTheyDrawTheirOwnContentAlone)
{
    open(6);
    page(1)->setRotation(90);
    page(2)->addShape(VRL_Oval::create(page(2), QRectF(40, 40, 60, 60)));
    page(3)->addAnnotation(std::make_shared<plat::PDFAnnotationText>(QRectF(40, 40, 30, 30)));
    page(4)->setHideOriginalPage(true);
    page(5)->setBoundsForBox(QRectF(0, 0, 300, 400), PDFDisplayBox::Media);
    page(5)->setScalesToCurrentMediaBox(true);
    const struct
    {
        qint64 page;
        bool ownContentOnly;
        const char* what;
    } cases[] = {
        { 0, true, "plain" },
        { 1, true, "turned" },
        { 2, false, "a drawing object" },
        { 3, false, "an annotation" },
        { 4, false, "the page's content hidden" },
        { 5, false, "content scaled into a new media box" },
    };
    for (const auto& c : cases) {
        const auto state = page(c.page)->captureDrawingState(true);
        EXPECT_EQ(page(c.page)->drawsOwnContentOnly(state.get()), c.ownContentOnly) << c.what;
    }
    // Without the page's own drawing state nothing is taken for granted.
    EXPECT_FALSE(page(0)->drawsOwnContentOnly(nullptr));
}

// Tiles and halves of plain pages are made in the document itself: they are
// not copied into it, the written file holds each page's content once (as
// the form its tiles draw), one content stream serves every plain page, and
// the page taken back by undo is as it was.
TEST_F(PageSurgery, TilesOfPlainPagesComeInWithoutACopyAndUndoGivesThePageBack)
{
    open(3);
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QImage whole[] = { draw(in, 1), draw(in, 2) };
    const auto first = page(0);
    ASSERT_TRUE(commands->tilePages({ first }, QSizeF(0, 0), 2, 2).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 6);
    // The tiles came in as they were made: they are the document's objects.
    for (qint64 i = 0; i < 4; ++i)
        EXPECT_EQ(page(i)->core(), first->core()) << i;
    undo()->undo();
    ASSERT_EQ(document.countOfPages(), 3);
    ASSERT_EQ(page(0), first);
    const QString undone = write(QStringLiteral("undone.pdf"));
    EXPECT_LT(differingShare(draw(undone, 1), whole[0]), 0.01);
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-l"), QStringLiteral("1"), undone, QStringLiteral("-") })
                    .contains(QStringLiteral("Page 1")));

    undo()->redo();
    ASSERT_EQ(document.countOfPages(), 6);
    ASSERT_TRUE(commands->tilePages({ page(4), page(5) }, QSizeF(0, 0), 2, 2).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 12);
    const QString path = write(QStringLiteral("tiles.pdf"));
    const std::vector<DrawnThrough> drawn = drawnThrough(path);
    ASSERT_EQ(drawn.size(), 12u);
    QSet<QString> forms, contents;
    for (size_t i = 4; i < 12; ++i) {
        EXPECT_EQ(drawn[i].formSubtype, QStringLiteral("/Form")) << i;
        forms.insert(drawn[i].form);
        contents.insert(drawn[i].contents.join(QLatin1Char(' ')));
    }
    // A form for each page; one content stream draws it on every tile.
    EXPECT_EQ(forms.size(), 2);
    EXPECT_EQ(contents.size(), 1);
    EXPECT_LT(differingShare(draw(path, 1), whole[0].copy(0, 0, 306, 396)), 0.01);
    EXPECT_LT(differingShare(draw(path, 8), whole[1].copy(306, 396, 306, 396)), 0.01);

    // Halves of a plain page (a tile is one) are made in the document too.
    const auto tile = page(0);
    ASSERT_TRUE(commands->splitPages({ tile }, QPointF(150, X), QStringLiteral("Split Page Vertically")));
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 13);
    EXPECT_EQ(page(0)->core(), tile->core());
    EXPECT_EQ(page(1)->core(), tile->core());
    write(QStringLiteral("halves.pdf"));
}

TEST_F(PageSurgery, LinksToTiledPagesGoWithThemAlsoFromTilesOfAnotherPage)
{
    open(4);
    const auto addLink = [](const std::shared_ptr<VRL_PDFPage>& on, const std::shared_ptr<VRL_PDFPage>& to) {
        auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(20, 20, 30, 30));
        link->setDestination(plat::PDFDestination(to, QPointF(0, 0)));
        on->addAnnotation(link);
    };
    const auto second = page(1), third = page(2), last = page(3);
    addLink(page(0), second); // tiled first: its tiles lead to a page tiled after it
    addLink(last, second);
    addLink(last, third);
    ASSERT_TRUE(commands->tilePages({ page(0), second }, QSizeF(0, 0), 2, 1).isNull());
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(document.countOfPages(), 6);
    for (qint64 i = 0; i < 4; ++i)
        EXPECT_TRUE(page(i)->annotations().empty()) << i;
    const auto links = last->annotations();
    ASSERT_EQ(links.size(), 1u);
    const auto kept = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(links.front());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->destination().page(), third);
    const QString path = write(QStringLiteral("tiles.pdf"));
    int code = -1;
    const QString out = runTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), path }, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
}

TEST_F(PageSurgery, TileGridsOutOfBoundsAreRefused)
{
    open(1);
    EXPECT_FALSE(commands->tilePages({ page(0) }, QSizeF(0, 0), 101, 1).isNull());
    EXPECT_FALSE(commands->tilePages({ page(0) }, QSizeF(-2, 0), 2, 2).isNull());
    EXPECT_FALSE(commands->isRunning());
    EXPECT_EQ(document.countOfPages(), 1);
}

TEST_F(PageSurgery, CancellingTilingKeepsTiledPagesAndStillEmptiesTheHistory)
{
    // Enough pages that the cancel lands while the worker is still copying.
    open(40);
    QList<std::shared_ptr<VRL_PDFPage>> all;
    for (qint64 i = 0; i < 40; ++i)
        all << page(i);
    // The ribbon tells of tiling from the moment it shows.
    QString shownText;
    QObject::connect(
        document.progress(), &DocumentProgress::topRibbonShownChanged, commands, [&](bool shown) {
            if (shown && shownText.isEmpty())
                shownText = document.progress()->progressText();
        });
    // The first page has a drawing object, so the worker draws it, under
    // the page's drawing lock: held here, the worker waits in that page
    // until the cancel has been asked for (the copies are quick enough to
    // finish every page before a cancel asked for after the start).
    all[0]->addShape(VRL_Oval::create(all[0], QRectF(400, 40, 60, 60)));
    std::unique_lock drawing(all[0]->drawLock());
    ASSERT_TRUE(commands->tilePages(all, QSizeF(0, 0), 2, 2).isNull());
    ASSERT_TRUE(plat::EventPump::until([&] { return document.progress()->progressValue() >= 1; }, 60000));
    // Cancel while the first page is copied: the worker stops before the next.
    document.progress()->setUserCancelRequested(true);
    drawing.unlock();
    ASSERT_TRUE(waitForRun());
    // The pages copied before the cancel are tiled, the others stay whole.
    const qint64 tiled = (document.countOfPages() - 40) / 3;
    EXPECT_EQ(document.countOfPages(), tiled * 4 + (40 - tiled));
    EXPECT_EQ(tiled, 1);
    for (qint64 i = 0; i < tiled * 4; ++i)
        EXPECT_EQ(page(i)->sourceName(), QStringLiteral("Tiled Page")) << i;
    for (qint64 k = tiled; k < 40; ++k)
        EXPECT_EQ(page(tiled * 4 + k - tiled), all[k]) << k;
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Tiling page: "))) << shownText.toStdString();
    EXPECT_EQ(document.progress()->progressText(), QStringLiteral("Tiling Canceled"));
    EXPECT_FALSE(document.userCancelRequested());
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(PageSurgery, MergingPagesStackedAndSideBySide)
{
    open(10);
    plat::FakeBeep beep;
    // Boxes that hold each page's text (drawn 100 points below the top).
    page(1)->setBoundsForBox(QRectF(0, 392, 300, 400), PDFDisplayBox::Media);
    page(4)->setBoundsForBox(QRectF(0, 592, 500, 200), PDFDisplayBox::Media);
    page(6)->setBoundsForBox(QRectF(0, 600, 100, 100), PDFDisplayBox::Media);
    const auto p2 = page(1), p5 = page(4), p7 = page(6);
    auto root = std::make_shared<plat::PDFOutline>();
    auto parent = std::make_shared<plat::PDFOutline>();
    parent->setDestination(plat::PDFDestination(page(0), QPointF(0, 0)));
    auto toFive = std::make_shared<plat::PDFOutline>();
    toFive->setDestination(plat::PDFDestination(p5, QPointF(10, 612)));
    parent->insertChild(toFive, 0);
    parent->setIsOpen(false);
    root->insertChild(parent, 0);
    pdf()->setOutlineRoot(root);

    // The page list's merge commands reach the document.
    for (const QString& name : VRL_PageSurgeryCommands::commandNames())
        EXPECT_TRUE(plat::ResponderChain::respondsTo(&document, name)) << name.toStdString();
    commands->mergePagesVerticallyAtIndexes({ 4 });
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(document.countOfPages(), 10);

    commands->mergePagesVerticallyAtIndexes({ 6, 1, 4 });
    ASSERT_EQ(document.countOfPages(), 8);
    const auto merged = page(1);
    EXPECT_EQ(merged->sourceName(), QStringLiteral("Merged Pages"));
    expectRect(merged->boundsForBox(PDFDisplayBox::Media), { 0, 0, 500, 700 }, "merged");
    const auto objects = merged->pageObjects();
    ASSERT_EQ(objects.size(), 3);
    expectRect(objects[0]->bounds(), { 100, 300, 300, 400 }, "page 2");
    expectRect(objects[1]->bounds(), { 0, 100, 500, 200 }, "page 5");
    expectRect(objects[2]->bounds(), { 200, 0, 100, 100 }, "page 7");
    // The outline under the collapsed parent leads to page 5's place.
    EXPECT_EQ(toFive->destination().page(), std::shared_ptr<plat::PDFPage>(merged));
    EXPECT_EQ(toFive->destination().point(), QPointF(10, 120));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Merge pages (stacking)"));

    undo()->undo();
    ASSERT_EQ(document.countOfPages(), 10);
    EXPECT_EQ(page(1), p2);
    EXPECT_EQ(page(4), p5);
    EXPECT_EQ(page(6), p7);
    EXPECT_EQ(toFive->destination().page(), std::shared_ptr<plat::PDFPage>(p5));
    EXPECT_EQ(toFive->destination().point(), QPointF(10, 612));

    commands->mergePagesHorizontallyAtIndexes({ 1, 4 });
    ASSERT_EQ(document.countOfPages(), 9);
    expectRect(page(1)->boundsForBox(PDFDisplayBox::Media), { 0, 0, 800, 400 }, "side by side");
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Merge pages (side by side)"));
    // The written page shows both pages' content.
    const QString path = write(QStringLiteral("merged.pdf"));
    int code = -1;
    const QString words = runTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), path,
            QStringLiteral("-") },
        &code);
    EXPECT_TRUE(words.contains(QStringLiteral("Page 2"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Page 5"))) << words.toStdString();
}

TEST_F(PageSurgery, MergedPagesLookAsThePagesDidObjectsIncluded)
{
    open(2);
    // A filled rectangle on the first page, a filled oval on the second.
    auto square = VRL_Rectangle::create(page(0), QRectF(100, 100, 250, 250));
    square->setDrawsFill(true);
    square->setFillColor(Qt::red);
    page(0)->addShape(square);
    auto oval = VRL_Oval::create(page(1), QRectF(300, 400, 200, 200));
    oval->setDrawsFill(true);
    oval->setFillColor(Qt::blue);
    page(1)->addShape(oval);
    const QString before = write(QStringLiteral("before.pdf"));
    const QImage first = draw(before, 1), second = draw(before, 2);
    ASSERT_EQ(first.size(), QSize(612, 792));

    for (const bool vertical : { false, true }) {
        SCOPED_TRACE(vertical ? "stacked" : "side by side");
        if (vertical)
            commands->mergePagesVerticallyAtIndexes({ 0, 1 });
        else
            commands->mergePagesHorizontallyAtIndexes({ 0, 1 });
        ASSERT_EQ(document.countOfPages(), 1);
        // The merged page renders as the two pages did, objects and all.
        const QImage merged = draw(write(QStringLiteral("merged.pdf")), 1);
        const QRect firstAt(0, 0, 612, 792);
        const QRect secondAt = vertical ? QRect(0, 792, 612, 792) : QRect(612, 0, 612, 792);
        ASSERT_EQ(merged.size(), vertical ? QSize(612, 1584) : QSize(1224, 792));
        EXPECT_LT(differingShare(merged.copy(firstAt), first), 0.01);
        EXPECT_LT(differingShare(merged.copy(secondAt), second), 0.01);
        // Undo gives the pages back with their own objects.
        undo()->undo();
        ASSERT_EQ(document.countOfPages(), 2);
        EXPECT_EQ(page(0)->pageObjects().size(), 1);
    }
}

} // namespace
