// The booklet sheet as the user meets it: opened from the document window's
// Tools menu, worked through its controls, exported to a file that is read
// back; and the sheet's own rules (sizes typed in points, units, writes that
// fail).
#include "imposition/editors/BookletImpositionController.h"
#include "imposition/editors/ImpositionEditors.h"
#include "imposition/editors/ImpositionExport.h"
#include "imposition/editors/ImpositionPreview.h"
#include "tests/imposition/editors/EditorWindow.h"

#include "app/AppDelegate.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/ImpositionTemplate.h"
#include "model/VRL_PDFDocument.h"
#include "model/Watermark.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/CanvasWindow.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class BookletSheet : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        window.close();
        DocumentWindowController::setCanvasFactory({});
    }

    // Opens a document of `pages` upright pages reading "Page 1", "Page 2" ...
    void open(int pages, const QString& name = QStringLiteral("Report.pdf"))
    {
        QStringList texts;
        for (int i = 1; i <= pages; ++i)
            texts << QStringLiteral("Page %1").arg(i);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts, QSizeF(300, 400))));
        window = varnel::test::openCanvasWindow(path);
        ASSERT_TRUE(window);
    }

    VRL_BookletImpositionController* chooseCreateBook()
    {
        return imposition_test::chooseFromTools<VRL_BookletImpositionController>(
            window, QStringLiteral("Create Book/Magazine…"));
    }

    template <class W> W* control(QWidget* sheet, const char* name)
    {
        return imposition_test::control<W>(sheet, name);
    }

    static QAction* menuItem(QMenu* menu, const QString& title)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == title)
                return a;
            if (a->menu())
                if (QAction* found = menuItem(a->menu(), title))
                    return found;
        }
        return nullptr;
    }

    static void typeInto(TQMetricsTextField* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    VRL_AppDelegate delegate;
    QTemporaryDir dir;
    varnel::test::CanvasWindow window;
};

QString mutoolText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"), QStringLiteral("-o"),
            QStringLiteral("-"), path });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(BookletSheet, FromTheToolsMenuToAWrittenBooklet)
{
    open(8);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    // Default settings: the printer's paper turned landscape for upright
    // pages, scaled down only.
    EXPECT_EQ(control<QPushButton>(sheet, "sheetSizePopupButton")->text(), QStringLiteral("Default"));
    EXPECT_EQ(control<QComboBox>(sheet, "scalingOptionsPopupButton")->currentText(),
        QStringLiteral("Scale Down Only"));
    EXPECT_EQ(control<QComboBox>(sheet, "sheetsperSignaturePopupButton")->currentText(),
        QStringLiteral("Magazine"));
    ASSERT_EQ(sheet->imposedPDF().pageCount(), 4u);
    const QSizeF sheetSize = sheet->imposedPDF().impositionTemplate()->sheetSize();
    EXPECT_GT(sheetSize.width(), sheetSize.height());
    EXPECT_EQ(sheet->previewCanvas()->sideRects().size(), 4);

    // A4 from the sheet-size menu: a landscape A4 sheet.
    QMenu* sizes = control<QMenu>(sheet, "sheetSizeMenu");
    QAction* a4 = menuItem(sizes, QStringLiteral("A4"));
    ASSERT_TRUE(a4);
    a4->trigger();
    EXPECT_EQ(sheet->imposedPDF().impositionTemplate()->sheetSize().toSize(), QSize(842, 595));
    EXPECT_EQ(control<QPushButton>(sheet, "sheetSizePopupButton")->text(), QStringLiteral("A4"));
    EXPECT_TRUE(a4->isChecked());
    // Trim and registration marks from the finishing-marks menu, then one
    // sheet per signature: the rebuild keeps both marks.
    QMenu* marks = control<QMenu>(sheet, "finishingMarksPopupMenu");
    menuItem(marks, QStringLiteral("Trim Marks"))->trigger();
    menuItem(marks, QStringLiteral("Registration Marks"))->trigger();
    auto* perSignature = control<QComboBox>(sheet, "sheetsperSignaturePopupButton");
    perSignature->setCurrentIndex(1);
    emit perSignature->activated(1);
    const auto t = sheet->imposedPDF().impositionTemplate();
    EXPECT_TRUE(t->drawsTrimMarks());
    EXPECT_TRUE(t->drawsRegistrationMarks());
    EXPECT_EQ(t->sheetsPerSignature(), 1);
    EXPECT_TRUE(menuItem(marks, QStringLiteral("Registration Marks"))->isChecked());
    // The toggles store the settings on the document at once.
    EXPECT_EQ(window.doc->workingSettings().commonImpositionTemplateDefaults.proofingMarkFlags, 1 | 4);

    // Export…: the panel proposes the book's name; the write runs in the
    // background and gives the controls back.
    QTest::mouseClick(control<QPushButton>(sheet, "exportButton"), Qt::LeftButton);
    plat::SavePanel* panel = imposition_test::shownSavePanel(sheet);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nameFieldStringValue(), QStringLiteral("Report (Book).pdf"));
    panel->setDirectory(dir.path());
    panel->save();
    const QString out = dir.filePath(QStringLiteral("Report (Book).pdf"));
    ASSERT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !sheet->isWriting(); }, 30000));
    EXPECT_TRUE(control<QPushButton>(sheet, "doneButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(sheet, "exportButton")->isEnabled());
    EXPECT_EQ(sheet->statusText(), QStringLiteral("Finished Saving Document"));

    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    ASSERT_TRUE(check.ran);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), 4);
    EXPECT_EQ(
        written->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).size().toSize(), QSize(842, 595));
    // Two one-sheet signatures: 4 1 / 2 3, then 8 5 / 6 7.
    const QString text = mutoolText(out);
    if (!text.isEmpty()) {
        const QStringList sides = text.split(QLatin1Char('\f'));
        ASSERT_GE(sides.size(), 4);
        const QList<QStringList> expected = { { "Page 4", "Page 1" }, { "Page 2", "Page 3" },
            { "Page 8", "Page 5" }, { "Page 6", "Page 7" } };
        for (int i = 0; i < 4; ++i)
            for (const QString& page : expected[i])
                EXPECT_TRUE(sides[i].contains(page)) << i << ": " << sides[i].toStdString();
    }

    // Done keeps the settings on the document and closes the sheet.
    QTest::mouseClick(control<QPushButton>(sheet, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return !VRL_ImpositionEditors::bookletSheet(window.window->window()); }));
    const auto& kept = window.doc->workingSettings().commonImpositionTemplateDefaults;
    EXPECT_EQ(kept.numberOfSheetsPerSignature, 1u);
    EXPECT_EQ(kept.sheetSize.toSize(), QSize(595, 842));
    // Opened again, the sheet starts from them.
    sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(control<QPushButton>(sheet, "sheetSizePopupButton")->text(), QStringLiteral("A4"));
    EXPECT_TRUE(sheet->imposedPDF().impositionTemplate()->drawsRegistrationMarks());
}

TEST_F(BookletSheet, TypedSizesAreTurnedToSuitThePages)
{
    open(4);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    typeInto(control<TQMetricsTextField>(sheet, "sheetWidthTextField"), QStringLiteral("595"));
    typeInto(control<TQMetricsTextField>(sheet, "sheetHeightTextField"), QStringLiteral("842"));
    EXPECT_EQ(sheet->workingSettings().sheetSize, QSizeF(595, 842));
    EXPECT_EQ(sheet->imposedPDF().impositionTemplate()->sheetSize(), QSizeF(842, 595));
    EXPECT_EQ(control<TQMetricsTextField>(sheet, "sheetWidthTextField")->value().toDouble(), 842);
    typeInto(control<TQMetricsTextField>(sheet, "gutterTextField"), QStringLiteral("24"));
    typeInto(control<TQMetricsTextField>(sheet, "minimumMarginTextField"), QStringLiteral("18"));
    // Return applies what was typed and leaves the sheet open on its
    // preview; the document takes the settings only when Done is pressed.
    const QPointer<VRL_BookletImpositionController> stillOpen(sheet);
    plat::EventPump::endEvent();
    ASSERT_TRUE(stillOpen);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(VRL_ImpositionEditors::bookletSheet(window.window->window()), sheet);
    EXPECT_NE(window.doc->workingSettings().commonImpositionTemplateDefaults.gutters, QSizeF(24, 24));
    EXPECT_EQ(sheet->workingSettings().gutters, QSizeF(24, 24));
    EXPECT_EQ(sheet->workingSettings().margins, QRectF(18, 18, 18, 18));
    EXPECT_EQ(sheet->imposedPDF().impositionTemplate()->horizontalInterGroupGutter(), 24);
    // Four pages, magazine: one sheet, 4 and 1 in front, 2 and 3 behind.
    EXPECT_EQ(sheet->imposedPDF().pageCount(), 2u);
}

// Lengths that leave the pages no room on the sheet, or make them overlap,
// are refused where they are typed, with the reason: the setting and its
// field keep what they had, and so does the booklet.
TEST_F(BookletSheet, LengthsThatLeaveNoRoomOrMakePagesOverlapAreRefusedWhereTyped)
{
    open(4);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    auto* margin = control<TQMetricsTextField>(sheet, "minimumMarginTextField");
    auto* gutter = control<TQMetricsTextField>(sheet, "gutterTextField");
    auto* width = control<TQMetricsTextField>(sheet, "sheetWidthTextField");
    auto* exportButton = control<QPushButton>(sheet, "exportButton");
    // A landscape A4 sheet, margins of half an inch and a gutter of 12 points.
    typeInto(width, QStringLiteral("842"));
    typeInto(control<TQMetricsTextField>(sheet, "sheetHeightTextField"), QStringLiteral("595"));
    typeInto(margin, QStringLiteral("36"));
    typeInto(gutter, QStringLiteral("12"));
    const VRLCommonImpositionDefaults kept = sheet->workingSettings();
    ASSERT_EQ(kept.margins, QRectF(36, 36, 36, 36));
    ASSERT_TRUE(sheet->layoutError().isEmpty());
    struct Case
    {
        TQMetricsTextField* field;
        const char* typed;
        const char* reason;
    };
    const Case cases[] = {
        { margin, "300", "no room" }, // 600 points of 595
        { margin, "-50", "negative" },
        { margin, "99999999", "Enter a length from" }, // past what any length field takes
        { gutter, "-20", "overlap" },
        { gutter, "800", "no room" }, // 872 points of 842
        { width, "60", "no room" }, // turned to suit the pages: 60 points tall
        { control<TQMetricsTextField>(sheet, "paperThicknessTextField"), "-1", "Enter a length from" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->objectName().toStdString()) + " " + c.typed);
        const double shown = c.field->value().toDouble();
        typeInto(c.field, QString::fromLatin1(c.typed));
        EXPECT_TRUE(sheet->statusText().contains(QString::fromLatin1(c.reason)))
            << sheet->statusText().toStdString();
        const VRLCommonImpositionDefaults now = sheet->workingSettings();
        EXPECT_EQ(now.margins, kept.margins);
        EXPECT_EQ(now.gutters, kept.gutters);
        EXPECT_EQ(now.sheetSize, kept.sheetSize);
        EXPECT_EQ(now.paperThickness, kept.paperThickness);
        EXPECT_EQ(c.field->value().toDouble(), shown) << "the field shows what is kept";
        EXPECT_TRUE(sheet->layoutError().isEmpty());
        EXPECT_TRUE(exportButton->isEnabled());
    }
    // A paper size the margins do not fit on is refused as well.
    typeInto(margin, QStringLiteral("120"));
    QAction* a7 = menuItem(control<QMenu>(sheet, "sheetSizeMenu"), QStringLiteral("A7"));
    ASSERT_TRUE(a7);
    a7->trigger();
    EXPECT_TRUE(sheet->statusText().contains(QStringLiteral("no room"))) << sheet->statusText().toStdString();
    EXPECT_EQ(sheet->workingSettings().sheetSize, kept.sheetSize);
    // A length that leaves room is taken, and the message goes.
    typeInto(margin, QStringLiteral("18"));
    EXPECT_EQ(sheet->workingSettings().margins, QRectF(18, 18, 18, 18));
    EXPECT_TRUE(sheet->statusText().isEmpty()) << sheet->statusText().toStdString();
}

// A paper so thick that the creep of the inner sheet moves its pages off
// the sheet: the sheet says so and its Export waits; nothing is written.
TEST_F(BookletSheet, CreepThatMovesAPageOffItsSheetIsToldAndNotExported)
{
    open(8);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    auto* thickness = control<TQMetricsTextField>(sheet, "paperThicknessTextField");
    auto* exportButton = control<QPushButton>(sheet, "exportButton");
    typeInto(thickness, QStringLiteral("99000"));
    EXPECT_TRUE(sheet->layoutError().contains(QStringLiteral("off its sheet")))
        << sheet->layoutError().toStdString();
    EXPECT_TRUE(sheet->statusText().contains(QStringLiteral("off its sheet")))
        << sheet->statusText().toStdString();
    EXPECT_FALSE(exportButton->isEnabled());
    sheet->exportBooklet();
    plat::EventPump::endEvent();
    for (auto* panel : sheet->findChildren<plat::SavePanel*>())
        EXPECT_FALSE(panel->dialog() && panel->dialog()->isVisible()) << "Export asked for a file";
    // Written all the same (as a script might), nothing is left.
    bool ended = false;
    QObject::connect(
        sheet, &VRL_BookletImpositionController::writeEnded, sheet, [&](bool written, const QString&) {
            ended = true;
            EXPECT_FALSE(written);
        });
    const QString out = dir.filePath(QStringLiteral("Thick.pdf"));
    sheet->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(sheet->statusText().contains(QStringLiteral("Finished")))
        << sheet->statusText().toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->accept();
    // A paper of a tenth of a point is fine again.
    typeInto(thickness, QStringLiteral("0.1"));
    EXPECT_TRUE(sheet->layoutError().isEmpty()) << sheet->layoutError().toStdString();
    EXPECT_TRUE(exportButton->isEnabled());
}

// The wheel over a pop-up without the keyboard focus leaves it as it is;
// with the focus it changes the choice.
TEST_F(BookletSheet, TheWheelChangesPopUpsOnlyWithTheFocus)
{
    open(4);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    auto wheel = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    };
    for (const char* name : { "scalingOptionsPopupButton", "sheetsperSignaturePopupButton" }) {
        SCOPED_TRACE(name);
        auto* popup = control<QComboBox>(sheet, name);
        const VRLCommonImpositionDefaults before = sheet->workingSettings();
        sheet->setFocus();
        wheel(popup);
        wheel(popup);
        EXPECT_EQ(popup->currentIndex(), 0);
        EXPECT_FALSE(popup->hasFocus()) << "the wheel gives it no focus";
        EXPECT_EQ(sheet->workingSettings().slotSizeMode, before.slotSizeMode);
        EXPECT_EQ(sheet->workingSettings().numberOfSheetsPerSignature, before.numberOfSheetsPerSignature);
        QApplication::setActiveWindow(sheet);
        popup->setFocus();
        ASSERT_TRUE(popup->hasFocus());
        wheel(popup);
        EXPECT_EQ(popup->currentIndex(), 1);
    }
}

TEST_F(BookletSheet, AFailedWriteIsToldAndGivesTheControlsBack)
{
    open(4);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    bool ended = false;
    bool ok = true;
    QObject::connect(
        sheet, &VRL_BookletImpositionController::writeEnded, sheet, [&](bool written, const QString&) {
            ended = true;
            ok = written;
        });
    sheet->writeTo(dir.filePath(QStringLiteral("no such folder/Report (Magazine).pdf")));
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(sheet->isWriting());
    EXPECT_FALSE(sheet->statusText().isEmpty());
    EXPECT_NE(sheet->statusText(), QStringLiteral("Finished Saving Document"));
    EXPECT_TRUE(control<QPushButton>(sheet, "doneButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(sheet, "exportButton")->isEnabled());
}

TEST_F(BookletSheet, WhatTheProgramDrawsOnThePagesIsOnTheSheets)
{
    open(4);
    // A document that draws nothing of its own is imposed from its own PDF.
    const auto pdf = window.doc->sourcePDFDocument();
    QString error;
    EXPECT_EQ(VRL_ImpositionExport::sourceAsWritten(*window.doc, pdf, &error), pdf);
    // A watermark of the document: drawn by the program over every page.
    window.doc->setWatermarks(
        { VRL_Watermark::create(QStringLiteral("Stamped Draft"), {}, window.doc->sourcePDFDocument()) });
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    bool ended = false;
    QObject::connect(
        sheet, &VRL_BookletImpositionController::writeEnded, sheet, [&](bool written, const QString& error) {
            ended = true;
            EXPECT_TRUE(written) << error.toStdString();
        });
    const QString out = dir.filePath(QStringLiteral("Report (Magazine).pdf"));
    sheet->writeTo(out);
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }, 30000));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const QStringList sides = mutoolText(out).split(QLatin1Char('\f'));
    ASSERT_GE(sides.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sides[i].count(QLatin1String("Stamped Draft")), 2) << i << ": " << sides[i].toStdString();
        EXPECT_TRUE(sides[i].contains(QLatin1String("Page"))) << sides[i].toStdString();
    }
    const auto written = VRL_ImpositionExport::sourceAsWritten(*window.doc, pdf, &error);
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_NE(written, pdf);
    EXPECT_EQ(written->pageCount(), pdf->pageCount());
    // The document itself still draws for the screen.
    EXPECT_FALSE(window.doc->renderTargetIsExternal());
}

namespace {

// The bounds of the pixels of a render that pass a test of their colour.
template <class Test> QRect inkBounds(const QImage& image, Test test)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// Annotations whose appearance carries a Matrix (as Word and Acrobat write
// them) stay beside the page text they annotate on the written sheets.
TEST_F(BookletSheet, AnnotationsWithAnAppearanceMatrixStayInPlaceOnTheSheets)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("annotation-square-circle.pdf"));
    ASSERT_TRUE(entry);
    window = varnel::test::openCanvasWindow(entry->path);
    ASSERT_TRUE(window);
    VRL_BookletImpositionController* sheet = chooseCreateBook();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(control<QPushButton>(sheet, "exportButton"), Qt::LeftButton);
    plat::SavePanel* panel = imposition_test::shownSavePanel(sheet);
    ASSERT_TRUE(panel);
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("Annotated.pdf"));
    panel->save();
    const QString out = dir.filePath(QStringLiteral("Annotated.pdf"));
    ASSERT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !sheet->isWriting(); }, 30000));
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);

    plat::PDFRenderOptions options;
    options.box = plat::PDFDisplayBox::Media;
    options.transparent = false;
    options.scale = 2;
    const QImage image
        = written->pageAtIndex(0)->render(options).value().convertToFormat(QImage::Format_RGB32);
    // The page's labels "Square" and "Circle" are black text; the square and
    // the circle under them are blue annotations.
    const QRect text
        = inkBounds(image, [](QRgb p) { return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128; });
    const QRect shapes
        = inkBounds(image, [](QRgb p) { return qBlue(p) > 120 && qRed(p) < 80 && qGreen(p) < 80; });
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(shapes.isEmpty());
    // The square begins just under "Square", above "Circle", at the labels' left.
    EXPECT_GT(shapes.top(), text.top());
    EXPECT_LT(shapes.top(), text.bottom());
    EXPECT_LE(std::abs(shapes.left() - text.left()), 8);
}
