// The text automations run as a user runs them: the command the Tools menu
// item sends opens its sheet on the document window, the user draws the
// source area on the sheet's page view and presses OK, the job runs in the
// background and its outlines or links land in one undo step and in the
// saved file. Also the formula job's parts: page lists, addresses made from
// hostile matches, and the links a page's matches give.
#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/RegularExpressions.h"
#include "foundation/widgets/MetricsTextField.h"
#include "outlines/AutoLinkSheet.h"
#include "outlines/AutoLinks.h"
#include "outlines/IndexLinks.h"
#include "outlines/OutlineGenerationSheet.h"
#include "outlines/OutlineView.h"
#include "outlines/TextAutomationsView.h"
#include "tests/outlines/OutlineSupport.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PageTextScan.h"
#include "platform/pdfview/PDFView.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace outlines_test;

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

// A contents page (entries indented by level, leader dots, page numbers at
// the right) followed by the pages it names, each with its heading; page
// labels are the default numbers, so "2" is the second page.
QByteArray contentsPdf()
{
    return plat::testing::drawPdf([](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(QPointF(72, 60), QStringLiteral("Contents"));
        const struct
        {
            double x;
            const char* title;
            int page;
        } entries[] = { { 72, "Introduction", 2 }, { 90, "Scope of work", 3 }, { 72, "Setup", 4 } };
        double y = 120;
        for (const auto& e : entries) {
            p.drawText(QPointF(e.x, y),
                QString::fromLatin1(e.title) + QStringLiteral(" ........ ") + QString::number(e.page));
            y += 20;
        }
        for (const auto& e : entries) {
            writer.newPage();
            p.drawText(QPointF(72, 300), QString::fromLatin1(e.title));
            p.drawText(QPointF(72, 330), QStringLiteral("Body text, see page 2 and page 4."));
        }
    });
}

// Pages that refer to one another: a heading on each, then "see Heading N on
// page N and also page" with the next page's number on the line below, so
// that one match runs over a line break.
QByteArray referencesPdf()
{
    return plat::testing::drawPdf([](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        for (int k = 1; k <= 6; ++k) {
            if (k > 1)
                writer.newPage();
            const int a = k % 6 + 1, b = (k + 1) % 6 + 1;
            p.drawText(QPointF(72 + 10 * k, 80), QStringLiteral("Heading %1").arg(k));
            p.drawText(QPointF(72, 200), QStringLiteral("see Heading %1 on page %1 and also page").arg(a));
            p.drawText(QPointF(72, 216), QStringLiteral("%1 for the rest.").arg(b));
        }
    });
}

// An index table of two columns on two pages; on the second page (an odd
// index) the text lies 18 points further right.
QByteArray twoColumnPdf()
{
    return plat::testing::drawPdf([](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        p.setFont(font);
        for (int page = 0; page < 2; ++page) {
            if (page > 0)
                writer.newPage();
            const double shift = page == 1 ? 18 : 0;
            for (int line = 0; line < 10; ++line) {
                const double y = 120 + 16 * line;
                const QChar kind(u'a' + line);
                p.drawText(QPointF(72 + shift, y), QStringLiteral("Apples %1, 2").arg(kind));
                p.drawText(QPointF(320 + shift, y), QStringLiteral("Pears %1, 1").arg(kind));
            }
        }
    });
}

// A formula request as the sheet makes it (pattern null: label mode).
VRL_AutoLinkRequest formulaRequest(const char* formula, int order, bool whole, const char* pattern)
{
    VRL_AutoLinkRequest request;
    request.formula = QString::fromLatin1(formula);
    request.captureOrder = order;
    request.linkWholeMatch = whole;
    if (pattern)
        request.linkPattern = QString::fromLatin1(pattern);
    return request;
}

class TextAutomation : public ::testing::Test
{
protected:
    void SetUp() override { VRL_installOutlineList(); }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        VRL_uninstallOutlineList();
    }

    void open(const QByteArray& pdf)
    {
        const QString path = files.path(QStringLiteral("contents.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, pdf));
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->undoManager()->removeAllActions();
        doc->progress()->setWrapUpDelay(0);
        doc->makeWindowControllers();
        window = qobject_cast<DocumentWindowController*>(doc->windowControllers().value(0));
        ASSERT_TRUE(window);
        window->setAnimationDuration(0);
        window->window()->resize(1200, 800);
        doc->showWindows();
        ASSERT_TRUE(plat::EventPump::until([this] { return window->pdfView()->viewport()->height() > 300; }));
    }

    // Sends the command as its menu item does and answers the sheet it opens.
    template <class Sheet> Sheet* openSheet(const char* command)
    {
        EXPECT_TRUE(plat::ResponderChain::send(QString::fromLatin1(command), nullptr, window->pdfView()));
        Sheet* shown = nullptr;
        plat::EventPump::until([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* sheet = qobject_cast<Sheet*>(w); sheet && sheet->isVisible())
                    shown = sheet;
            return shown != nullptr;
        });
        return shown;
    }

    // Drags on the sheet's page view from one page point to another.
    static void drag(VRL_TextAutomationsView* view, QPointF from, QPointF to,
        Qt::KeyboardModifiers release = Qt::NoModifier)
    {
        const auto page = view->currentPage();
        ASSERT_TRUE(page);
        const QPoint a = view->convertPointFromPage(from, *page).toPoint();
        const QPoint b = view->convertPointFromPage(to, *page).toPoint();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), view->viewport()->mapToGlobal(QPointF(b)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, release, b);
    }

    QString save(const QString& name)
    {
        const QString out = files.path(name);
        plat::Error error;
        EXPECT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error))
            << error.toString().toStdString();
        const auto check = plat::testing::qpdfCheck(out);
        EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
        return out;
    }

    Files files;
    PDFVarnelDocument* doc = nullptr;
    DocumentWindowController* window = nullptr;
};

TEST_F(TextAutomation, OutlinesFromAContentsPageThroughTheSheet)
{
    open(contentsPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("createOutlinesFromTOC");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->fromPageTextField()->value(), 1) << "a new document opens with the range 1 to 1";
    EXPECT_EQ(sheet->toPageTextField()->value(), 1);
    ASSERT_EQ(sheet->specialTerms().size(), 2);
    EXPECT_EQ(VRL_OutlineGenerationSheet::optionsSummary(sheet->specialTerms().at(1)),
        QStringLiteral("Options: 2, 3, 7"));
    // The user draws the area of the entries (not the heading) on page 1.
    const double h = doc->objectInPagesAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).height();
    drag(sheet->view(), QPointF(60, h - 100), QPointF(500, h - 170));
    ASSERT_EQ(sheet->view()->interestingRects().size(), 1);
    sheet->guessTargetPointCheckBox()->setChecked(true);
    int made = -1;
    sheet->onJobDone = [&](int n) { made = n; };
    // The ribbon tells every step with its count; the window is not veiled
    // (its page list and menus answer) though commands that change the
    // document wait.
    QStringList told;
    double veiled = 0;
    QObject watching; // goes before what it writes to
    QObject::connect(doc->progress(), &DocumentProgress::progressTextChanged, &watching,
        [&](const QString& text) { told << text; });
    QObject::connect(window->overlay(), &plat::OverlayWidget::opacityChanged, &watching,
        [&](qreal opacity) { veiled = std::max(veiled, double(opacity)); });
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->longWindedOperationInProgress() || made >= 0);
    ASSERT_TRUE(plat::EventPump::until([&] { return made >= 0; }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(veiled, 0.0);
    const QStringList steps { QStringLiteral("Extracting Entries (3)"),
        QStringLiteral("Processing Entries (3)"), QStringLiteral("Creating Outlines (3)"),
        QStringLiteral("Inserting Outlines (3)"), QStringLiteral("Finished (3 Outlines created)") };
    qsizetype at = 0;
    for (const QString& step : steps) {
        at = told.indexOf(step, at);
        EXPECT_GE(at, 0) << step.toStdString() << " in " << told.join(QStringLiteral(" | ")).toStdString();
        at = std::max<qsizetype>(at, 0);
    }
    EXPECT_EQ(describe(doc, true), QStringLiteral("Introduction@1(Scope of work@2) Setup@3"));
    // The destination points just above the heading on its page.
    const auto intro = find(doc, QStringLiteral("Introduction"));
    ASSERT_TRUE(intro);
    EXPECT_NEAR(intro->destination().point().y(), h - 300 + 16, 12);
    EXPECT_EQ(doc->progress()->progressText(), QStringLiteral("Finished (3 Outlines created)"));
    EXPECT_EQ(doc->outlineGenerationSettings().interestingRects.size(), 1);

    // One undo step.
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Create Outlines from Table of Contents"));
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc), QString());
    EXPECT_FALSE(doc->undoManager()->canUndo());
    doc->undoManager()->redo();
    EXPECT_EQ(describe(doc, true), QStringLiteral("Introduction@1(Scope of work@2) Setup@3"));

    // In the saved file, for another reader.
    const QString path = save(QStringLiteral("outlined.pdf"));
    const auto listing = mutoolOutline(path);
    if (!listing)
        GTEST_SKIP() << "mutool is not installed";
    const QStringList lines = listing->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << listing->toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("\"Introduction\""))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("\t\t\"Scope of work\""))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("\"Setup\""))) << lines.at(2).toStdString();
    const QRegularExpression page(QStringLiteral("#page=(\\d+)|#(\\d+)"));
    const int expected[] = { 2, 3, 4 };
    for (int i = 0; i < 3; ++i) {
        const auto m = page.match(lines.at(i));
        ASSERT_TRUE(m.hasMatch()) << lines.at(i).toStdString();
        EXPECT_EQ((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt(), expected[i])
            << lines.at(i).toStdString();
    }
}

// The sheets' page view shows the whole width of the page, so the user can
// draw around a contents line and the page number at its far end.
TEST_F(TextAutomation, TheSheetsShowTheWholeWidthOfThePage)
{
    open(contentsPdf());
    for (const char* command : { "createOutlinesFromTOC", "linkTOCEntries", "linkIndexEntries" }) {
        SCOPED_TRACE(command);
        auto* sheet = openSheet<VRL_OutlineGenerationSheet>(command);
        ASSERT_TRUE(sheet);
        VRL_TextAutomationsView* view = sheet->view();
        const auto page = view->currentPage();
        ASSERT_TRUE(page);
        const QRectF bounds = page->boundsForBox(plat::PDFDisplayBox::Media);
        const QPointF left = view->convertPointFromPage(bounds.topLeft(), *page);
        const QPointF right = view->convertPointFromPage(bounds.bottomRight(), *page);
        EXPECT_GE(std::min(left.x(), right.x()), 0);
        EXPECT_LE(std::max(left.x(), right.x()), view->viewport()->width());
        EXPECT_GT(std::abs(right.x() - left.x()), view->viewport()->width() / 2)
            << "and not shrunk to a stamp";
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    }
}

// Escape in the page view takes back the drawn areas and leaves the sheet
// open; with no area left it cancels the sheet as Escape does.
TEST_F(TextAutomation, EscapeClearsTheDrawnAreasBeforeItCancels)
{
    open(contentsPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("createOutlinesFromTOC");
    ASSERT_TRUE(sheet);
    const double h = doc->objectInPagesAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).height();
    drag(sheet->view(), QPointF(60, h - 100), QPointF(500, h - 170));
    ASSERT_EQ(sheet->view()->interestingRects().size(), 1);
    QTest::keyClick(sheet->view(), Qt::Key_Escape);
    plat::EventPump::endEvent();
    EXPECT_TRUE(sheet->view()->interestingRects().isEmpty());
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays";
    QTest::keyClick(sheet->view(), Qt::Key_Escape);
    EXPECT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

// A locked document's sheet shows the password field in its page view:
// Return there unlocks the document and nothing else (the sheet's OK is not
// pressed with it), and the range then covers the pages.
TEST_F(TextAutomation, ReturnInTheSheetsPasswordFieldOnlyUnlocks)
{
    const auto plain = plat::PDFDocument::fromData(contentsPdf());
    ASSERT_TRUE(plain);
    plat::PDFWriteOptions options;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    const QString locked = files.path(QStringLiteral("locked.pdf"));
    ASSERT_TRUE(plain->writeToFile(locked, options));
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    open(file.readAll());
    ASSERT_TRUE(doc->sourcePDFDocument()->isLocked());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("createOutlinesFromTOC");
    ASSERT_TRUE(sheet);
    auto* field = sheet->view()->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    ASSERT_TRUE(field && field->isVisible());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("user"));
    QTest::keyClick(field, Qt::Key_Return);
    plat::EventPump::endEvent();
    EXPECT_FALSE(doc->sourcePDFDocument()->isLocked());
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays for the area to be drawn";
    bool alert = false;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            alert = true;
    EXPECT_FALSE(alert) << "OK was not pressed";
    ASSERT_TRUE(plat::EventPump::until([&] { return sheet->toPageTextField()->maximum() == 4; }));
    EXPECT_EQ(sheet->fromPageTextField()->value(), 1);
    EXPECT_GE(sheet->toPageTextField()->value(), 1);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
}

TEST_F(TextAutomation, TheSheetRefusesABadRangeAndCancelChangesNothing)
{
    open(contentsPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("createOutlinesFromTOC");
    ASSERT_TRUE(sheet);
    sheet->toPageTextField()->setValue(0);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    plat::EventPump::endEvent();
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays for a correction";
    QMessageBox* alert = nullptr;
    plat::EventPump::until([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                alert = box;
        return alert != nullptr;
    });
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Invalid Page Range."));
    alert->accept();
    plat::EventPump::endEvent();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->sourcePDFDocument()->outlineRoot()) << "no run, no outline root";

    const struct
    {
        qint64 from, to;
        bool ok;
    } ranges[] = { { 1, 4, true }, { 2, 1, false }, { 0, 1, false }, { 1, 5, false }, { 4, 4, true } };
    for (const auto& r : ranges)
        EXPECT_EQ(VRL_OutlineGenerationSheet::rangeProblem(r.from, r.to, 4).isEmpty(), r.ok)
            << r.from << "-" << r.to;
}

TEST_F(TextAutomation, OutlinesFromLinksKeepTheLinksTargetsAndNoLinksMakeNoRoot)
{
    open(contentsPdf());
    // No links yet: nothing made, no root.
    VRL_OutlineGenerationRequest request;
    request.job = VRL_OutlineGenerationRequest::OutlinesFromLinks;
    request.sourceRects = { QRectF(0, 0, 612, 792) };
    request.specialTerms = VRL_defaultSpecialTerms();
    int made = -1;
    VRL_ContentsOutlines::run(*doc, request, [&](int n) { made = n; });
    ASSERT_TRUE(plat::EventPump::until([&] { return made >= 0; }));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(doc->sourcePDFDocument()->outlineRoot());
    EXPECT_EQ(doc->progress()->progressText(), QStringLiteral("No outlines were created"));

    // Link the contents lines to their pages, one undo step.
    request.job = VRL_OutlineGenerationRequest::LinkContentsLines;
    request.sourceRects = { QRectF(60, 792 - 170, 440, 70) };
    request.linkHeightInset = 100; // more than half a line: clamped
    made = -1;
    VRL_ContentsOutlines::run(*doc, request, [&](int n) { made = n; });
    ASSERT_TRUE(plat::EventPump::until([&] { return made >= 0; }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Link selection to corresponding pages"));
    const auto page0 = doc->objectInPagesAtIndex(0);
    std::vector<std::shared_ptr<plat::PDFAnnotationLink>> links;
    for (const auto& a : page0->annotations())
        if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
            links.push_back(l);
    ASSERT_EQ(links.size(), 3u);
    const auto pdf = doc->sourcePDFDocument();
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(pdf->indexForPage(links[i]->destination().page().get()), qint64(i + 1));
        EXPECT_GE(links[i]->bounds().height(), 0.9);
    }

    // Outlines from those links: their labels, their destinations.
    request.job = VRL_OutlineGenerationRequest::OutlinesFromLinks;
    request.indentationStyle = VRL_IndentVisual;
    made = -1;
    VRL_ContentsOutlines::run(*doc, request, [&](int n) { made = n; });
    ASSERT_TRUE(plat::EventPump::until([&] { return made >= 0; }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(describe(doc, true), QStringLiteral("Introduction@1(Scope of work@2) Setup@3"));
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Create Outlines from Links"));
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc), QString());
    doc->undoManager()->undo();
    EXPECT_TRUE(page0->annotations().empty()) << "the links went in one step";
}

TEST_F(TextAutomation, CancelStopsTheRunAndChangesNothing)
{
    open(contentsPdf());
    VRL_OutlineGenerationRequest request;
    request.sourceRects = { QRectF(0, 0, 612, 792) };
    request.endIndex = 3;
    int made = -1;
    VRL_ContentsOutlines::run(*doc, request, [&](int n) { made = n; });
    doc->progress()->setUserCancelRequested(true);
    ASSERT_TRUE(plat::EventPump::until([&] { return made >= 0; }));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->sourcePDFDocument()->outlineRoot());
}

TEST_F(TextAutomation, LinksByFormulaThroughTheSheet)
{
    open(contentsPdf());
    auto* sheet = openSheet<VRL_AutoLinkSheet>("linkCrossDocumentReferences");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Link Cross-Document References to Target Pages"));
    EXPECT_EQ(sheet->pageRangesTokenField()->text(), QStringLiteral("1-4"));
    EXPECT_FALSE(sheet->captureOrderPopupButton()->isEnabled());
    // An invalid formula is reported in words before anything runs.
    sheet->formulationStringTextField()->setText(QStringLiteral("page (\\d+"));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->problemLabel()->text(),
        QStringLiteral(
            "The formula is not a valid regular expression. A parenthesis is not matched by another, "
            "at the end of the expression."));
    sheet->formulationStringTextField()->setText(QStringLiteral("page (\\d+)"));
    sheet->pageRangesTokenField()->setText(QStringLiteral("2-99999999999"));
    int linked = -2;
    sheet->onJobDone = [&](int n) { linked = n; };
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return linked > -2; }));
    // "see page 2 and page 4" on pages 2..4: two ranges a page.
    EXPECT_EQ(linked, 6);
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Add annotations"));
    const auto pdf = doc->sourcePDFDocument();
    const auto page = doc->objectInPagesAtIndex(2);
    QList<qint64> targets;
    for (const auto& a : page->annotations())
        if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
            targets << pdf->indexForPage(l->destination().page().get());
    EXPECT_EQ(targets, (QList<qint64> { 1, 3 }));
    // The canvas shows the first target linked to, in annotation mode.
    EXPECT_EQ(doc->canvasViewMode(), 1);
    EXPECT_TRUE(plat::EventPump::until([&] {
        const auto shown = window->pdfView()->currentPage();
        return shown && pdf->indexForPage(shown.get()) == 1;
    }));
    const QString path = save(QStringLiteral("linked.pdf"));
    doc->undoManager()->undo();
    for (qint64 i = 0; i < 4; ++i)
        EXPECT_TRUE(doc->objectInPagesAtIndex(i)->annotations().empty()) << "one undo step";

    // The saved file keeps the links and their targets.
    auto reread = files.open(path);
    const auto again = reread->objectInPagesAtIndex(2);
    QList<qint64> saved;
    for (const auto& a : again->annotations())
        if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
            saved << reread->sourcePDFDocument()->indexForPage(l->destination().page().get());
    EXPECT_EQ(saved, (QList<qint64> { 1, 3 }));
}

// The formula job reads its pages on threads of their own where the PDF layer
// can: the links are those the pages read through the document give.
TEST_F(TextAutomation, LinksByFormulaAreTheSameWhereverThePagesAreRead)
{
    const QString path = files.path(QStringLiteral("references.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, referencesPdf()));
    // Each link: page, bounds, target page and point, or address.
    const auto linksOf = [](PDFVarnelDocument& d) {
        QStringList out;
        const auto pdf = d.sourcePDFDocument();
        for (qint64 i = 0; i < pdf->pageCount(); ++i)
            for (const auto& a : d.objectInPagesAtIndex(i)->annotations())
                if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a)) {
                    const QRectF b = l->bounds();
                    out << QStringLiteral("%1 [%2 %3 %4 %5] -> %6 (%7, %8) %9")
                               .arg(i)
                               .arg(b.x(), 0, 'f', 2)
                               .arg(b.y(), 0, 'f', 2)
                               .arg(b.width(), 0, 'f', 2)
                               .arg(b.height(), 0, 'f', 2)
                               .arg(l->destination().page() ? pdf->indexForPage(l->destination().page().get())
                                                            : -1)
                               .arg(l->destination().point().x(), 0, 'g', 6)
                               .arg(l->destination().point().y(), 0, 'g', 6)
                               .arg(l->url().toString());
                }
        return out;
    };
    const auto run = [&](const VRL_AutoLinkRequest& request, int threads, int* linked) {
        auto d = files.open(path);
        d->progress()->setWrapUpDelay(0);
        plat::setPageScanThreads(threads);
        *linked = -2;
        VRL_AutoLinks::run(*d, request, [linked](int n, const QString&) { *linked = n; });
        EXPECT_TRUE(plat::EventPump::until([linked] { return *linked > -2; }));
        plat::setPageScanThreads(-1);
        return linksOf(*d);
    };
    const struct
    {
        const char* formula;
        int order;
        bool whole;
        const char* pattern;
        int ranges;
        int links; // more than ranges: a match over a line break
    } cases[] = {
        { "page\\s+(\\d+)", 0, true, nullptr, 12, 18 },
        { "(Heading \\d) on page (\\d+)", VRL_AutoLinkRequest::LocationFirst, false, nullptr, 6, 6 },
        { "page\\s+(\\d+)", 0, false, "https://example.org/p/<|$match|>", 12, 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        VRL_AutoLinkRequest request = formulaRequest(c.formula, c.order, c.whole, c.pattern);
        request.pageRanges = QStringLiteral("1-6");
        int throughPages = 0, onThreads = 0;
        const QStringList own = run(request, 0, &throughPages);
        const quint64 before = plat::PDFDocument::pagesReadOnFindThreads();
        const QStringList threaded = run(request, 2, &onThreads);
        EXPECT_EQ(plat::PDFDocument::pagesReadOnFindThreads() - before, 6u) << "read on threads";
        EXPECT_EQ(throughPages, c.ranges);
        EXPECT_EQ(onThreads, c.ranges);
        EXPECT_EQ(own.size(), c.links) << own.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(threaded, own);
    }
}

// The index sheet's "Detect Columns And Offset": one rectangle drawn around
// the table on an odd page becomes one per column, placed for even pages,
// and the offset field takes the shift of the odd pages' text.
TEST_F(TextAutomation, DetectsColumnsAndOffsetOfAnIndexTable)
{
    open(twoColumnPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("linkIndexEntries");
    ASSERT_TRUE(sheet);
    QPushButton* detect = sheet->detectColumnsAndOffsetButton();
    ASSERT_TRUE(detect->isVisibleTo(sheet));
    EXPECT_FALSE(detect->isEnabled()) << "no rectangle yet";
    sheet->fromPageTextField()->setValue(1);
    sheet->toPageTextField()->setValue(2);
    VRL_TextAutomationsView* view = sheet->view();
    const auto pdf = doc->sourcePDFDocument();
    ASSERT_TRUE(plat::EventPump::until([&] {
        const auto page = view->currentPage();
        return page && pdf->indexForPage(page.get()) == 1;
    }));
    const auto page = view->currentPage();
    const double h = page->boundsForBox(plat::PDFDisplayBox::Media).height();
    // Around both columns, from above the first line to below the last.
    drag(view, QPointF(60, h - 100), QPointF(560, h - 290));
    ASSERT_EQ(view->interestingRects().size(), 1);
    EXPECT_TRUE(detect->isEnabled());
    QTest::mouseClick(detect, Qt::LeftButton);
    const QList<QRectF> columns = view->interestingRects();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_NEAR(sheet->evenPageOffsetTextField()->value().toDouble(), 18, 0.5);
    EXPECT_NEAR(view->evenPageOffset(), 18, 0.5);
    EXPECT_FALSE(detect->isEnabled()) << "two rectangles";
    // In the space of even pages: each column holds its text there, with
    // air around it; the first reaches to 2 points before the second.
    const auto even = pdf->pageAtIndex(0);
    const QRectF apples = view->interestingRects().at(0);
    const QRectF pears = view->interestingRects().at(1);
    EXPECT_EQ(even->selectionForRect(apples).string().count(QStringLiteral("Apples")), 10);
    EXPECT_EQ(even->selectionForRect(apples).string().count(QStringLiteral("Pears")), 0);
    EXPECT_EQ(even->selectionForRect(pears).string().count(QStringLiteral("Pears")), 10);
    EXPECT_NEAR(apples.right(), pears.left() - 2, 0.01);
    const QRectF text = even->selectionForRect(apples).boundsForPage(even.get());
    EXPECT_NEAR(apples.left(), text.left() - 4, 0.5);
    // A rectangle drawn tight around the table still gives its last column.
    const QRectF table = page->selectionForRect(QRectF(60, h - 290, 500, 190)).boundsForPage(page.get());
    view->setInterestingRects({ QRectF(60, table.top() - 2, table.right() + 1 - 60, table.height() + 4) });
    QTest::mouseClick(detect, Qt::LeftButton);
    ASSERT_EQ(view->interestingRects().size(), 2);
    EXPECT_EQ(
        even->selectionForRect(view->interestingRects().at(1)).string().count(QStringLiteral("Pears")), 10);
    // The links over the odd page, with its rectangles shifted by the offset.
    int made = -2;
    sheet->onJobDone = [&](int n) { made = n; };
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return made > -2; }));
    EXPECT_EQ(made, 40);
}

// A rectangle drawn outside the others replaces them unless Caps Lock is on
// (then it adds a column). Rectangles drawn side by side get the same left
// text margin when the mouse is let go, unless Alt is held. Over corners and
// edges the cursor shows how a drag reshapes.
TEST_F(TextAutomation, DrawnRectanglesLineUpTheirTextMargins)
{
    open(twoColumnPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("linkIndexEntries");
    ASSERT_TRUE(sheet);
    VRL_TextAutomationsView* view = sheet->view();
    const auto page = view->currentPage();
    ASSERT_TRUE(page);
    const double h = page->boundsForBox(plat::PDFDisplayBox::Media).height();
    const auto marginOf = [&](const QRectF& r) {
        return page->selectionForRect(r).boundsForPage(page.get()).left() - r.left();
    };
    for (const bool alt : { true, false }) {
        SCOPED_TRACE(alt ? "Alt held" : "no Alt");
        view->setInterestingRects({ QRectF(400, 20, 50, 50) });
        drag(view, QPointF(55, h - 100), QPointF(250, h - 290), alt ? Qt::AltModifier : Qt::NoModifier);
        ASSERT_EQ(view->interestingRects().size(), 1) << "the new rectangle replaces the old";
        {
            const plat::ModifierKeys::ScopedOverride capsLock(plat::ModifierKeys::CapsLock);
            drag(view, QPointF(315, h - 100), QPointF(560, h - 290), alt ? Qt::AltModifier : Qt::NoModifier);
        }
        EXPECT_EQ(view->activeRectIndex(), 1);
        const QList<QRectF> rects = view->interestingRects();
        ASSERT_EQ(rects.size(), 2);
        const double first = marginOf(rects.at(0)), second = marginOf(rects.at(1));
        EXPECT_NEAR(rects.at(1).right(), 560, 2) << "the right edge stays";
        if (alt) {
            EXPECT_GT(first - second, 8) << "as drawn";
        } else {
            // The first (the larger margin) is the reference, in whole points.
            EXPECT_GT(first, 12);
            EXPECT_NEAR(second, std::trunc(first), 0.01);
        }
    }
    // A rectangle holding no text keeps its place when the margins line up.
    {
        const plat::ModifierKeys::ScopedOverride capsLock(plat::ModifierKeys::CapsLock);
        drag(view, QPointF(100, h - 400), QPointF(200, h - 500));
    }
    ASSERT_EQ(view->interestingRects().size(), 3);
    EXPECT_NEAR(view->interestingRects().at(2).left(), 100, 2);
    // Without Caps Lock a new drag starts afresh: only its rectangle stays.
    drag(view, QPointF(100, h - 550), QPointF(300, h - 650));
    ASSERT_EQ(view->interestingRects().size(), 1);
    EXPECT_EQ(view->activeRectIndex(), 0);
    const QRectF r = view->interestingRects().at(0);
    EXPECT_NEAR(r.left(), 100, 2);

    // Cursors over the rectangle's corners, edges and inside.
    const struct
    {
        QPointF at;
        Qt::CursorShape shape;
    } spots[] = {
        { r.topLeft(), Qt::SizeAllCursor },
        { QPointF(r.right(), r.bottom()), Qt::SizeAllCursor },
        { QPointF(r.center().x(), r.bottom()), Qt::SizeVerCursor },
        { QPointF(r.center().x(), r.top()), Qt::SizeVerCursor },
        { QPointF(r.left(), r.center().y()), Qt::SizeHorCursor },
        { QPointF(r.right(), r.center().y()), Qt::SizeHorCursor },
        { r.center() + QPointF(10, 10), Qt::ArrowCursor },
        { QPointF(r.right() + 40, r.center().y()), Qt::ArrowCursor },
    };
    for (const auto& spot : spots) {
        const QPointF in = view->convertPointFromPage(spot.at, *page);
        QMouseEvent move(QEvent::MouseMove, in, view->viewport()->mapToGlobal(in), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        EXPECT_EQ(view->viewport()->cursor().shape(), spot.shape) << spot.at.x() << ", " << spot.at.y();
    }
}

// The offset and inset are lengths in the preferred unit: typed with a unit,
// shown again in a new unit when the preference changes, points for the job.
TEST_F(TextAutomation, OffsetAndInsetFollowThePreferredUnit)
{
    open(contentsPdf());
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("linkTOCEntries");
    ASSERT_TRUE(sheet);
    TQMetricsTextField* offset = sheet->evenPageOffsetTextField();
    TQMetricsTextField* inset = sheet->linkHeightInsetTextField();
    ASSERT_TRUE(inset->isVisibleTo(sheet));
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("1 in"));
    QTest::keyClick(offset, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(offset->value().toDouble(), 72);
    EXPECT_DOUBLE_EQ(sheet->view()->evenPageOffset(), 72) << "the view shifts the odd pages' rectangles";
    inset->setValue(36);
    const auto previous = TQApplicationMetricsFormatter();
    TQSetApplicationMetricsFormatter(
        std::make_shared<TQMetricsFormatter>(TQUnitInches, 3, QStringLiteral("--")));
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, nullptr);
    plat::EventPump::endEvent();
    EXPECT_TRUE(offset->text().startsWith(QStringLiteral("1"))) << offset->text().toStdString();
    EXPECT_TRUE(inset->text().startsWith(QStringLiteral("0.5"))) << inset->text().toStdString();
    TQSetApplicationMetricsFormatter(
        std::make_shared<TQMetricsFormatter>(TQUnitMillimeters, 3, QStringLiteral("--")));
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, nullptr);
    plat::EventPump::endEvent();
    EXPECT_TRUE(inset->text().startsWith(QStringLiteral("12.7"))) << inset->text().toStdString();
    TQSetApplicationMetricsFormatter(previous);
    // The values stay in points.
    const VRL_OutlineGenerationRequest request = sheet->request();
    EXPECT_DOUBLE_EQ(request.evenPageOffset, 72);
    EXPECT_DOUBLE_EQ(request.linkHeightInset, 36);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
}

TEST(AutoLinks, PageListsAreExpandedWithinTheDocument)
{
    const struct
    {
        const char* list;
        QList<qint64> pages;
    } cases[] = {
        { "1-3, 7", { 1, 2, 3, 7 } },
        { "1-3,2", { 1, 2, 3, 2 } },
        { "3-1", {} },
        { "", {} },
        { "0", {} },
        { "4;5:6", { 4, 5, 6 } },
        { "9-99999999999999999", { 9, 10 } },
        { "x-2", { 1, 2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRL_AutoLinks::pageNumbers(QString::fromLatin1(c.list), 10), c.pages) << c.list;
}

TEST(AutoLinks, MatchedTextNeverDecidesTheSchemeOrHost)
{
    // Plain and reserved characters: encoded into the query.
    EXPECT_EQ(VRL_AutoLinks::urlForMatch(
                  QStringLiteral("https://example.org/find?q=<|$match|>"), QStringLiteral("Tools 2"))
                  .toString(QUrl::FullyEncoded),
        QStringLiteral("https://example.org/find?q=Tools%202"));
    EXPECT_EQ(VRL_AutoLinks::urlForMatch(
                  QStringLiteral("https://example.org/find?q=<|$match|>"), QStringLiteral("x&y=1#top"))
                  .toString(QUrl::FullyEncoded),
        QStringLiteral("https://example.org/find?q=x%26y%3D1%23top"));
    // Matches that would bring their own scheme or host bring neither.
    const struct
    {
        const char* pattern;
        const char* match;
    } hostile[] = {
        { "<|$match|>", "javascript:alert(1)" },
        { "<|$match|>", "//evil.example/x" },
        { "<|$match|>", "https://evil.example/" },
        { "https://<|$match|>.example.org/", "evil.example/" },
        { "https://example.org/<|$match|>", "@evil.example" },
    };
    for (const auto& c : hostile) {
        const QUrl url
            = VRL_AutoLinks::urlForMatch(QString::fromLatin1(c.pattern), QString::fromUtf8(c.match));
        EXPECT_NE(url.scheme(), QStringLiteral("javascript")) << c.match;
        EXPECT_FALSE(url.host().contains(QStringLiteral("evil")))
            << c.match << " " << url.toString().toStdString();
        if (QByteArray(c.pattern) == "<|$match|>") {
            EXPECT_TRUE(url.scheme().isEmpty() || url.isLocalFile()) << c.match;
        }
    }
    // A pattern that is no address (a space in a folder name) gives a file address.
    const QUrl file
        = VRL_AutoLinks::urlForMatch(QStringLiteral("/my docs/<|$match|>.pdf"), QStringLiteral("a b"));
    EXPECT_TRUE(file.isLocalFile());
    EXPECT_EQ(file.toLocalFile(), QStringLiteral("/my docs/a%20b.pdf"));
}

TEST(AutoLinks, MatchesBecomeLinksToLabelledPagesOrAddresses)
{
    const QString text = QStringLiteral("see Intro on page 12 or Tools on page 99");
    const QHash<QString, qint64> labels { { QStringLiteral("12"), 5 } };
    VRL_AutoLinks::PageAccess access;
    access.textOf = [](qint64) { return QStringLiteral("...\nIntro\nmore"); };
    access.lineBoundsOf = [](qint64 page, qint64 location, qint64 length) {
        return std::vector<QRectF> { QRectF(location, page * 100, length, 10) };
    };
    const struct
    {
        const char* formula;
        int order;
        bool whole;
        const char* pattern; // null: labels
        std::vector<QRectF> bounds;
        qint64 target;
        QPointF point;
        int ranges;
    } cases[] = {
        // one group: the label, unspecified point
        { "page (\\d+)", 0, false, nullptr, { QRectF(18, 0, 2, 10) }, 5,
            QPointF(VRL_UnspecifiedCoordinate, VRL_UnspecifiedCoordinate), 1 },
        { "page (\\d+)", 0, true, nullptr, { QRectF(13, 0, 7, 10) }, 5,
            QPointF(VRL_UnspecifiedCoordinate, VRL_UnspecifiedCoordinate), 1 },
        // location first: the point above the location's text on the target
        { "(\\w+) on page (\\d+)", 1, false, nullptr, { QRectF(18, 0, 2, 10) }, 5, QPointF(0, 514), 1 },
        // addresses: every match counts
        { "page (\\d+)", 0, false, "https://x.org/<|$match|>", { QRectF(18, 0, 2, 10), QRectF(38, 0, 2, 10) },
            -1, QPointF(), 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const VRL_AutoLinkRequest request = formulaRequest(c.formula, c.order, c.whole, c.pattern);
        int ranges = 0;
        const auto links = VRL_AutoLinks::linksOnPage(
            0, text, TQRegularExpression(request.formula), request, labels, access, ranges);
        EXPECT_EQ(ranges, c.ranges);
        ASSERT_EQ(links.size(), c.bounds.size());
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].bounds, c.bounds[i]);
            EXPECT_EQ(links[i].targetPage, c.target);
            if (!c.pattern) {
                EXPECT_EQ(links[i].point, c.point);
            }
        }
        if (c.pattern) {
            EXPECT_EQ(links[1].url.toString(), QStringLiteral("https://x.org/99"));
        }
    }
    // A formula without a group or an invalid one is refused before a run.
    VRL_AutoLinkRequest bad;
    for (const char* f : { "page \\d+", "page (\\d+", "" }) {
        bad.formula = QString::fromLatin1(f);
        EXPECT_FALSE(VRL_AutoLinks::problemWith(bad).isEmpty()) << f;
    }
}

TEST(IndexLinks, TokenWalksFromTheRightUntilANumberIsNoLabel)
{
    const QHash<QString, qint64> labels { { QStringLiteral("12"), 11 }, { QStringLiteral("45"), 44 },
        { QStringLiteral("7"), 6 } };
    const struct
    {
        const char* line;
        bool whole;
        const char* skip;
        QStringList links; // rightmost first
        const char* entry;
    } cases[] = {
        { "Apples, 12, 45", false, "", { "45", "12" }, "Apples" },
        { "Apples, 12, 45", true, "", { "45", "Apples, 12" }, "Apples" },
        { "Bananas 12, 999", false, "", {}, "" },
        { "Cherries 7, see also Fruit", false, "see also", { "7" }, "Cherries" },
        { "12, 45", true, "", { "45", "12" }, "" },
        { "Dates 12 more", false, "", {}, "" },
        { "Figs \u2013 12\u201345", false, "", { "45", "12" }, "Figs" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto records = VRL_IndexLinks::recordsForLine(
            QString::fromUtf8(c.line), labels, c.whole, QString::fromLatin1(c.skip));
        QStringList links;
        for (const auto& r : records)
            links << r.linkText;
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(records.empty() ? QString() : records.back().entryText, QString::fromUtf8(c.entry));
    }
    EXPECT_FALSE(VRL_IndexLinks::problemWithSkipExpression(QStringLiteral("see (also")).isEmpty());
    EXPECT_TRUE(VRL_IndexLinks::problemWithSkipExpression(QString()).isEmpty());
}

// Each number of an index line is linked where it stands, also when its
// digits come earlier in the line (inside another number or the entry). The
// lines mark the linked characters with brackets; the first page's lines are
// linked with "Link Indexes Only", the second page's with the whole match.
TEST_F(TextAutomation, IndexLinksCoverTheNumbersWhereTheyStand)
{
    const QStringList indexOnly { QStringLiteral("Bananas [12], [2]"),
        QStringLiteral("Kiwis [21], [1], [11]"), QStringLiteral("Limes [2], [12], [2]"),
        QStringLiteral("Route 122 [12], [2]") };
    const QStringList wholeMatch { QStringLiteral("[Pears 12], [2]"), QStringLiteral("[Route 122 12], [2]"),
        QStringLiteral("[Figs 1], [11], [1]") };
    const auto plain = [](QStringList lines) {
        for (QString& l : lines)
            l.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return lines;
    };
    QList<QStringList> pages { plain(indexOnly), plain(wholeMatch) };
    while (pages.size() < 22)
        pages << QStringList { QStringLiteral("Page %1").arg(pages.size() + 1) };
    open(plat::testing::linesPdf(pages));
    const auto pdf = doc->sourcePDFDocument();

    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "link indexes only" : "link whole match");
        auto* sheet = openSheet<VRL_OutlineGenerationSheet>("linkIndexEntries");
        ASSERT_TRUE(sheet);
        sheet->fromPageTextField()->setValue(p + 1);
        sheet->toPageTextField()->setValue(p + 1);
        sheet->linkIndexesOnlyCheckBox()->setChecked(p == 0);
        sheet->view()->setInterestingRects({ QRectF(50, 500, 400, 250) });
        int made = -2;
        sheet->onJobDone = [&](int n) { made = n; };
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        ASSERT_TRUE(plat::EventPump::until([&] { return made > -2; }));

        // Where each bracketed piece stands: the characters' bounds on the page.
        const auto page = pdf->pageAtIndex(p);
        const QString text = page->string();
        struct Expected
        {
            QString piece;
            QRectF bounds;
            qint64 target;
        };
        std::vector<Expected> expected;
        for (const QString& marked : p == 0 ? indexOnly : wholeMatch) {
            const qsizetype line = text.indexOf(plain({ marked }).first());
            ASSERT_GE(line, 0) << marked.toStdString();
            qsizetype removed = 0;
            for (qsizetype open = marked.indexOf(QLatin1Char('[')); open >= 0;
                 open = marked.indexOf(QLatin1Char('['), open + 1)) {
                const qsizetype close = marked.indexOf(QLatin1Char(']'), open);
                const QString piece = marked.mid(open + 1, close - open - 1);
                const qint64 at = line + open - removed;
                removed += 2;
                const QString number = piece.split(QLatin1Char(' ')).last().remove(QLatin1Char(','));
                expected.push_back(
                    { piece, page->selectionForRange(at, piece.size()).boundsForPage(page.get()),
                        number.toLongLong() - 1 });
            }
        }
        std::vector<std::shared_ptr<plat::PDFAnnotationLink>> links;
        for (const auto& a : page->annotations())
            if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
                links.push_back(l);
        EXPECT_EQ(made, int(expected.size()));
        EXPECT_EQ(links.size(), expected.size());
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.piece.toStdString());
            const auto covers = std::count_if(links.begin(), links.end(), [&](const auto& l) {
                const QRectF b = l->bounds();
                return std::abs(b.left() - e.bounds.left()) < 0.5
                    && std::abs(b.right() - e.bounds.right()) < 0.5
                    && std::abs(b.center().y() - e.bounds.center().y()) < 2
                    && pdf->indexForPage(l->destination().page().get()) == e.target;
            });
            EXPECT_EQ(covers, 1) << "one link over the piece's characters, to its page";
        }
    }
}

TEST_F(TextAutomation, IndexPageLinksThroughTheSheet)
{
    open(plat::testing::linesPdf({ { QStringLiteral("Apples, 2, 4"), QStringLiteral("Bananas 3,"),
                                       QStringLiteral("4"), QStringLiteral("Cherries 2, 9") },
        { QStringLiteral("Apples") }, { QStringLiteral("Bananas") }, { QStringLiteral("Apples again") } }));
    auto* sheet = openSheet<VRL_OutlineGenerationSheet>("linkIndexEntries");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->linkIndexesOnlyCheckBox()->isChecked());
    EXPECT_FALSE(sheet->specialTermsTableView()->isVisibleTo(sheet));
    // The index sheet speaks of indexes, not of contents and outlines.
    QStringList boxes;
    for (auto* box : sheet->findChildren<QGroupBox*>())
        boxes << box->title();
    EXPECT_EQ(boxes,
        (QStringList { QStringLiteral("Index Table Range"), QStringLiteral("Preparation"),
            QStringLiteral("Resulting Links") }));
    EXPECT_TRUE(sheet->infoLabel()->text().startsWith(
        QStringLiteral("Drag on the page to select the area from which to extract the indexes.")));
    EXPECT_FALSE(sheet->infoLabel()->text().contains(QStringLiteral("outlines")));
    // An invalid skip expression is reported before anything runs.
    sheet->specialTermsTextField()->setText(QStringLiteral("see ("));
    sheet->view()->setInterestingRects({ QRectF(50, 500, 400, 250) });
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    plat::EventPump::endEvent();
    EXPECT_TRUE(sheet->isVisible());
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->accept();
    plat::EventPump::endEvent();
    sheet->specialTermsTextField()->clear();
    int made = -2;
    sheet->onJobDone = [&](int n) { made = n; };
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return made > -2; }));
    // 2 and 4 of Apples, 3 and 4 of Bananas (over two lines); Cherries ends at 9.
    EXPECT_EQ(made, 4);
    EXPECT_EQ(doc->progress()->progressText(), QStringLiteral("Linked 4 entries"));
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Link Index Entries To Target Pages"));
    const auto pdf = doc->sourcePDFDocument();
    QList<qint64> targets;
    for (const auto& a : doc->objectInPagesAtIndex(0)->annotations())
        if (auto l = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
            targets << pdf->indexForPage(l->destination().page().get());
    EXPECT_EQ(targets, (QList<qint64> { 3, 1, 3, 2 }));
    doc->undoManager()->undo();
    EXPECT_TRUE(doc->objectInPagesAtIndex(0)->annotations().empty());
}

} // namespace
