// Everyday editing in a document window as the program makes it, driven as
// a user drives it: unlocking a file, marking up text from the toolbar,
// turning pages, zooming, and the menu items of the view and the tools.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "pagetools/DocumentPropertiesSheet.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include "canvas/CropAndShiftPopovers.h"
#include "canvas/TileSettingsPopover.h"
#include "commands/DocumentExports.h"
#include "foundation/widgets/GridPanel.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/SegmentedControl.h"
#include "shapes/Line.h"
#include "shapes/TextBox.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <QImage>
#include <QPainter>

namespace {

using varnel::test::drag;
using varnel::test::ProgramWindow;

class EverydayEditing : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Thirty pages numbered "Page 1" to "Page 30", or an empty path.
    QString thirtyPages() const
    {
        QStringList texts;
        for (int i = 1; i <= 30; ++i)
            texts << QStringLiteral("Page %1").arg(i);
        const QString file = path(QStringLiteral("Thirty.pdf"));
        return plat::testing::writeFile(file, plat::testing::makePdf(texts)) ? file : QString();
    }
    QTemporaryDir dir;
};

// Three letter pages, the second turned a quarter, locked with "user".
QString writeLockedFile(const QString& folder)
{
    const QString plain = folder + QStringLiteral("/plain.pdf");
    const QString locked = folder + QStringLiteral("/Locked.pdf");
    if (!plat::testing::writeFile(plain,
            plat::testing::makePdf(
                { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") })))
        return {};
    const auto pdf = plat::PDFDocument::fromFile(plain);
    if (!pdf || pdf->pageCount() != 3)
        return {};
    pdf->pageAtIndex(1)->setRotation(90);
    plat::PDFWriteOptions options;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    return pdf->writeToFile(locked, options) ? locked : QString();
}

// A file unlocked in the canvas's password field is set up as one that
// opened unlocked: the page list shows its pages with the page shown
// selected and has the keyboard, its rotated page is turned upright, and
// Rotate Right (Ctrl+R) turns the page.
TEST_F(EverydayEditing, UnlockingSetsTheWindowUpAsOpeningDoes)
{
    const QString file = writeLockedFile(dir.path());
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    const auto locked = w.doc()->sourcePDFDocument();
    ASSERT_TRUE(locked->isLocked());
    QTableView* list = w.window()->pagesListView();
    EXPECT_EQ(list->model()->rowCount(), 0);

    auto* field = w.canvas()->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("user"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_FALSE(locked->isLocked());
    ASSERT_TRUE(plat::EventPump::until([&] { return list->model()->rowCount() == 3; }));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.window()->statusBarLeftSideLabel()->text(), QStringLiteral("1 of 3 pages selected"));
    // The second page is shown upright, as it is when such a file opens.
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->pageCount(), 3);
    EXPECT_EQ(pdf->pageAtIndex(1)->rotation(), 0);
    EXPECT_GT(pdf->pageAtIndex(1)->boundsForBox(plat::PDFDisplayBox::Media).width(),
        pdf->pageAtIndex(1)->boundsForBox(plat::PDFDisplayBox::Media).height());

    EXPECT_TRUE(list->hasFocus());
    const QSizeF before = pdf->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).size();
    ASSERT_LT(before.width(), before.height());
    w.shortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    const auto turned = w.doc()->sourcePDFDocument();
    ASSERT_EQ(turned->pageCount(), 3);
    const QSizeF after = turned->pageAtIndex(0)->displaySize(plat::PDFDisplayBox::Media);
    EXPECT_GT(after.width(), after.height());
}

// The toolbar's mark-up control shows the armed tool: the segment of the
// tool that marks up the next selection stays on, a click on it drops the
// tool, a click on another picks that kind and marks up the selection made.
TEST_F(EverydayEditing, TheMarkupControlShowsTheArmedTool)
{
    const QString file = path(QStringLiteral("Lines.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file,
        plat::testing::linesPdf({ { QStringLiteral("Alpha beta gamma"), QStringLiteral("Second line here"),
            QStringLiteral("Third line there") } })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    canvas->setIgnoreLinkAnnotations(true);
    const auto page = canvas->document()->pageAtIndex(0);
    plat::SegmentedControl* control = w.window()->toolbarMarkupTypeSegmentedControl();
    ASSERT_TRUE(control && control->isVisible());
    const auto clickSegment = [&](int segment) {
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->segmentRect(segment).center());
    };
    const auto shown = [&] {
        QList<int> on;
        for (int i = 0; i < control->segmentCount(); ++i)
            if (control->isSelected(i))
                on << i;
        return on;
    };
    // Drags over characters [from, from + length) of the page.
    const auto selectText = [&](qint64 from, qint64 length) {
        const QRectF first = page->selectionForRange(from, 1).boundsForPage(page.get());
        const QRectF last = page->selectionForRange(from + length - 1, 1).boundsForPage(page.get());
        const QPointF a = canvas->pageSpace(*page).toView(first.center()) - QPointF(2, 0);
        const QPointF b = canvas->pageSpace(*page).toView(last.center());
        drag(canvas->viewport(), a, b);
    };
    const auto markups = [&] {
        QList<int> kinds;
        for (const auto& a : page->annotations())
            if (const auto m = std::dynamic_pointer_cast<plat::PDFAnnotationMarkup>(a))
                kinds << m->markupType();
        return kinds;
    };

    EXPECT_TRUE(shown().isEmpty());
    clickSegment(0);
    EXPECT_EQ(shown(), QList<int> { 0 });
    selectText(0, 16);
    EXPECT_EQ(markups(), QList<int> { plat::PDFMarkupTypeHighlight });
    EXPECT_EQ(shown(), QList<int> { 0 }); // still armed, and shown so

    // Picking Underline shows it alone; the next selection is underlined.
    clickSegment(1);
    EXPECT_EQ(shown(), QList<int> { 1 });
    selectText(17, 16);
    EXPECT_EQ(markups(), (QList<int> { plat::PDFMarkupTypeHighlight, plat::PDFMarkupTypeUnderline }));

    // A click on the armed tool drops it: a selection stays a selection.
    clickSegment(1);
    EXPECT_TRUE(shown().isEmpty());
    canvas->setCurrentSelection(page->selectionForRange(34, 16));
    EXPECT_EQ(markups().size(), 2);
    // Strikethrough picked with text selected strikes it out at once.
    clickSegment(2);
    EXPECT_EQ(markups().size(), 3);
    EXPECT_EQ(markups().value(2), plat::PDFMarkupTypeStrikeOut);
    EXPECT_EQ(shown(), QList<int> { 2 });
    // The same tool from the menu drops it, and the toolbar follows.
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Dynamic Annotations"),
        QStringLiteral("Mark Up"), QStringLiteral("Strike Through Text") }));
    EXPECT_TRUE(shown().isEmpty());
    // Another mode drops an armed mark-up tool.
    clickSegment(0);
    EXPECT_EQ(shown(), QList<int> { 0 });
    ASSERT_TRUE(
        w.choose({ QStringLiteral("Tools"), QStringLiteral("Work Mode"), QStringLiteral("Annotate Mode") }));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(w.doc()->workingSettings().currentActionType, -1);
}

// Turning a page keeps the document's PDF (the turn stays undoable): the
// canvas stays on the page it showed, at the scale and place it had, and the
// toolbar's page field says so.
TEST_F(EverydayEditing, TurningAPageKeepsThePageAndScaleShown)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Zoom"), QStringLiteral("Zoom Out") }));
    const double scale = canvas->scaleFactor();
    ASSERT_FALSE(canvas->autoScales());
    // Page 30 picked in the page list, which keeps the keyboard.
    QTableView* list = w.window()->pagesListView();
    ASSERT_EQ(list->model()->rowCount(), 30);
    list->setFocus();
    list->selectionModel()->setCurrentIndex(
        list->model()->index(29, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->indexForPage(canvas->currentPage().get()), 29);
    const QPointF point = canvas->currentDestination().point();

    w.shortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    const auto turned = w.doc()->sourcePDFDocument();
    ASSERT_EQ(turned, pdf); // not read back
    EXPECT_TRUE(w.doc()->undoManager()->canUndo());
    const auto page = turned->pageAtIndex(29);
    const QSizeF size = page->displaySize(plat::PDFDisplayBox::Media);
    EXPECT_GT(size.width(), size.height());
    EXPECT_EQ(canvas->document(), turned);
    EXPECT_EQ(turned->indexForPage(canvas->currentPage().get()), 29);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), scale);
    EXPECT_FALSE(canvas->autoScales());
    EXPECT_NEAR(canvas->currentDestination().point().x(), point.x(), 1.0);
    auto* field = w.widget()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("30"));
}

// Tools > Rotate turns the page shown and the canvas stays on it: the page
// taking most of the view after the turn is the turned page, as the page
// field says, with its top in sight.
TEST_F(EverydayEditing, RotatingThePageShownKeepsItInView)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    const struct
    {
        const char* item;
        int page; // from 1
    } cases[] = { { "Rotate Right", 5 }, { "Rotate Left", 12 }, { "Rotate Right", 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on page " + std::to_string(c.page));
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        VRL_PDFView* canvas = w.canvas();
        auto* field = w.widget()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"));
        ASSERT_TRUE(field);
        // The page typed into the toolbar's page field.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(c.page));
        QTest::keyClick(field, Qt::Key_Return);
        plat::EventPump::endEvent();
        ASSERT_EQ(w.doc()->sourcePDFDocument()->indexForPage(canvas->currentPage().get()), c.page - 1);

        ASSERT_TRUE(
            w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QString::fromLatin1(c.item) }));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        plat::EventPump::endEvent();
        const auto pdf = w.doc()->sourcePDFDocument();
        const auto turned = pdf->pageAtIndex(c.page - 1);
        const QSizeF size = turned->displaySize(plat::PDFDisplayBox::Media);
        ASSERT_GT(size.width(), size.height()) << "the page was turned";
        const QRectF port(QPointF(0, 0), QSizeF(canvas->viewport()->size()));
        qint64 shown = -1;
        double most = 0;
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            const QRectF r = canvas->pageRectInView(*pdf->pageAtIndex(int(i))).intersected(port);
            if (!r.isEmpty() && r.width() * r.height() > most) {
                most = r.width() * r.height();
                shown = i;
            }
        }
        EXPECT_EQ(shown, c.page - 1) << "the canvas shows the turned page";
        EXPECT_EQ(pdf->indexForPage(canvas->currentPage().get()), c.page - 1);
        EXPECT_EQ(field->text(), QString::number(c.page));
        const QRectF rect = canvas->pageRectInView(*turned);
        EXPECT_GE(rect.top(), -1.0) << "its top is in sight";
        EXPECT_LT(rect.top(), port.height() / 4);
    }
}

// Rotate Right and Left by their keys (Ctrl+R, Ctrl+L) with the keyboard
// in the page view and no object selected there: the page shown turns, one
// step to undo.
TEST_F(EverydayEditing, RotateKeysInThePageViewTurnThePageShown)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    const struct
    {
        Qt::Key key;
        int rotation;
        const char* step;
    } cases[] = { { Qt::Key_R, 90, "Rotate page right" }, { Qt::Key_L, 270, "Rotate page Left" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        VRL_PDFView* canvas = w.canvas();
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->viewport()->rect().center());
        plat::EventPump::endEvent();
        ASSERT_TRUE(canvas->hasFocus() || canvas->isAncestorOf(QApplication::focusWidget()));
        const qint64 shown = w.doc()->sourcePDFDocument()->indexForPage(canvas->currentPage().get());
        w.shortcut(QKeySequence(Qt::CTRL | c.key));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        plat::EventPump::endEvent();
        EXPECT_EQ(w.doc()->sourcePDFDocument()->pageAtIndex(int(shown))->rotation(), c.rotation);
        EXPECT_EQ(w.doc()->undoManager()->undoActionName(), QString::fromLatin1(c.step));
    }
}

// File ▸ Document Info…: keywords come back as typed (one that holds a
// comma or a semicolon too) after a save and a new opening, Return while a
// keyword is typed ends only that keyword, and the save writes its own
// time as the file's modification date.
TEST_F(EverydayEditing, DocumentInfoKeepsKeywordsAsTypedAndASaveDatesTheFile)
{
    const QString file = path(QStringLiteral("Info.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("Info") })));
    const auto sheetShown
        = [] { return varnel::test::shownWidget<VRL_DocumentPropertiesWindowController>(); };
    const QStringList typed = { QStringLiteral("alpha, beta"), QStringLiteral("gamma; delta"),
        QStringLiteral("\"quoted\" word") };
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    {
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Document Info…") }));
        VRL_DocumentPropertiesWindowController* sheet = sheetShown();
        ASSERT_TRUE(sheet);
        QPushButton* add = nullptr;
        QPushButton* ok = nullptr;
        for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("+"))
                add = b;
            if (b->text() == QStringLiteral("OK"))
                ok = b;
        }
        ASSERT_TRUE(add && ok);
        QApplication::setActiveWindow(sheet);
        for (const QString& keyword : typed) {
            QTest::mouseClick(add, Qt::LeftButton);
            auto* editor = qobject_cast<QLineEdit*>(sheet->focusWidget());
            ASSERT_TRUE(editor && sheet->keywordsTableView()->isAncestorOf(editor));
            QTest::keyClicks(editor, keyword);
            QTest::keyClick(editor, Qt::Key_Return);
            plat::EventPump::endEvent();
            ASSERT_TRUE(sheet->isVisible()) << "Return closed the sheet";
        }
        EXPECT_EQ(sheet->documentKeywords().value_or(QStringList()), typed);
        QTest::mouseClick(ok, Qt::LeftButton);
        plat::EventPump::endEvent();
        EXPECT_EQ(w.doc()
                      ->sourcePDFDocument()
                      ->documentAttributes()
                      .value(plat::PDFDocumentAttribute::Keywords)
                      .toStringList(),
            typed);
        ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return !w.doc()->isDocumentEdited() && !w.doc()->isSaving(); }, 30000));
    }
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(file);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    // Read back by another reader: the date of the save.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { QStringLiteral("-isodates"), file });
    if (info.waitForFinished(20000) && info.exitCode() == 0) {
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("ModDate:\\s+(\\S+)")).match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        const QDateTime modified = QDateTime::fromString(m.captured(1), Qt::ISODate);
        EXPECT_TRUE(modified >= before && modified <= after) << m.captured(1).toStdString();
    }
    // Opened again, the sheet shows the keywords as they were typed.
    ProgramWindow again;
    ASSERT_TRUE(again.open(file));
    ASSERT_TRUE(again.choose({ QStringLiteral("File"), QStringLiteral("Document Info…") }));
    VRL_DocumentPropertiesWindowController* sheet = sheetShown();
    ASSERT_TRUE(sheet);
    QStringList shown;
    for (int row = 0; row < sheet->keywordsTableView()->rowCount(); ++row)
        shown << sheet->keywordsTableView()->item(row, 0)->text();
    EXPECT_EQ(shown, typed);
    const QDateTime modified = again.doc()
                                   ->sourcePDFDocument()
                                   ->documentAttributes()
                                   .value(plat::PDFDocumentAttribute::ModificationDate)
                                   .toDateTime();
    EXPECT_TRUE(modified >= before && modified <= after) << modified.toString(Qt::ISODate).toStdString();
    EXPECT_NE(sheet->modificationDateTextField()->text(), QStringLiteral("--"));
    sheet->reject();
    plat::EventPump::endEvent();
}

// Zooming out shows other pages: the toolbar's page field and the status
// bar name the page that fills most of the view after each zoom.
TEST_F(EverydayEditing, ThePageFieldFollowsTheZoom)
{
    const QString file = thirtyPages();
    ASSERT_FALSE(file.isEmpty());
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    const auto pdf = w.doc()->sourcePDFDocument();
    canvas->setScaleFactor(2.0);
    canvas->goToPage(pdf->pageAtIndex(13));
    auto* field = w.widget()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"));
    auto* zoom = w.widget()->findChild<plat::SegmentedControl*>(QStringLiteral("toolbarZoomControl"));
    ASSERT_TRUE(field && zoom);
    EXPECT_EQ(field->text(), QStringLiteral("14"));
    // The page taking most of the view, as the user sees it.
    const auto shownPage = [&] {
        const QRectF port(QPointF(0, 0), QSizeF(canvas->viewport()->size()));
        qint64 best = -1;
        double bestArea = 0;
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            const QRectF r = canvas->pageRectInView(*pdf->pageAtIndex(int(i))).intersected(port);
            if (!r.isEmpty() && r.width() * r.height() > bestArea + 1e-6) {
                bestArea = r.width() * r.height();
                best = i;
            }
        }
        return best;
    };
    for (int step = 0; step < 4; ++step) {
        QTest::mouseClick(zoom, Qt::LeftButton, Qt::NoModifier, zoom->segmentRect(0).center());
        plat::EventPump::endEvent();
        const qint64 shown = shownPage();
        ASSERT_GE(shown, 0);
        EXPECT_EQ(field->text(), QString::number(shown + 1)) << "after zoom-out " << step + 1;
        EXPECT_TRUE(w.window()->statusBarRightSideLabel()->text().contains(QString::number(shown + 1)))
            << w.window()->statusBarRightSideLabel()->text().toStdString();
    }
}

// A cropped page exported as a bitmap is the page as the canvas shows it:
// the crop box at its own size, nothing of what the crop hides.
TEST_F(EverydayEditing, BitmapsOfACroppedPageShowItsCropBox)
{
    const QString plain = path(QStringLiteral("plain.pdf"));
    // Red where the crop box will be, white around it.
    ASSERT_TRUE(plat::testing::writeFile(plain, plat::testing::drawPdf([](QPainter& p, QPdfWriter&) {
        p.fillRect(QRectF(100, 192, 300, 400), Qt::red);
    })));
    const QString file = path(QStringLiteral("Cropped.pdf"));
    {
        const auto pdf = plat::PDFDocument::fromFile(plain);
        ASSERT_TRUE(pdf);
        // PDF space: from the bottom left.
        pdf->pageAtIndex(0)->setBoundsForBox(QRectF(100, 200, 300, 400), plat::PDFDisplayBox::Crop);
        ASSERT_TRUE(pdf->writeToFile(file, {}));
    }
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    ASSERT_TRUE(w.choose(
        { QStringLiteral("View"), QStringLiteral("Active Display Box"), QStringLiteral("Crop Box") }));
    ASSERT_EQ(w.canvas()->displayBox(), plat::PDFDisplayBox::Crop);
    const QString base = path(QStringLiteral("Cropped"));
    const VRL_FilesOutcome outcome = VRL_DocumentExports::exportBitmaps(
        *w.doc(), { 0 }, base, VRL_PDFPage::BitmapType::PNG, 72, false, true);
    ASSERT_TRUE(outcome.ok) << outcome.failures.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(outcome.written.size(), 1);
    const QImage image(outcome.written.constFirst());
    ASSERT_EQ(image.size(), QSize(300, 400));
    for (const QPoint at :
        { QPoint(3, 3), QPoint(296, 3), QPoint(150, 200), QPoint(3, 396), QPoint(296, 396) })
        EXPECT_EQ(QColor(image.pixel(at)), QColor(Qt::red)) << at.x() << "," << at.y();
}

// File ▸ Import ▸ Insert Document… asks for the files to insert, in a
// panel titled for that.
TEST_F(EverydayEditing, InsertDocumentPanelIsTitledForWhatItDoes)
{
    const QString file = path(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(
        plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("a"), QStringLiteral("b") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    ASSERT_TRUE(
        w.choose({ QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Insert Document…") }));
    plat::FilePanelDialog* panel = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* d = dynamic_cast<plat::FilePanelDialog*>(widget); d && d->isVisible())
                panel = d;
        return panel != nullptr;
    }));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Insert Document"));
    panel->reject();
    plat::EventPump::endEvent();
    EXPECT_EQ(w.doc()->countOfPages(), 2);
}

// Menu items of the view, the tools and the file menu that must do what
// they say: Fit Width, Add Arrow, Edit Grid…, Page Setup….
TEST_F(EverydayEditing, ViewToolAndFileMenuItemsWork)
{
    const QString file = path(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(
        plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("a"), QStringLiteral("b") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    const auto page = canvas->document()->pageAtIndex(0);

    // Fit Width: the page fills the view's width, nothing to scroll sideways.
    canvas->setScaleFactor(0.4);
    ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Zoom"), QStringLiteral("Fit Width") }));
    plat::EventPump::endEvent();
    EXPECT_EQ(canvas->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(canvas->pageRectInView(*page).width(), 0.85 * canvas->viewport()->width());
    EXPECT_FALSE(canvas->autoScales());

    // Add Arrow: a dragged line that ends in an arrow head.
    canvas->setScaleFactor(1.0);
    canvas->goToPage(page);
    ASSERT_TRUE(w.choose(
        { QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Arrow") }));
    const QRectF paper = canvas->pageRectInView(*page);
    drag(canvas->viewport(), paper.topLeft() + QPointF(100, 100), paper.topLeft() + QPointF(250, 160));
    const auto lines = [&] {
        QList<std::shared_ptr<VRL_Line>> found;
        for (const auto& object : VRL_PDFPage::cast(page)->pageObjects())
            if (auto line = std::dynamic_pointer_cast<VRL_Line>(object))
                found << line;
        return found;
    };
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines().constFirst()->endShapeType(), 1u);
    EXPECT_EQ(lines().constFirst()->startShapeType(), 0u);
    // Add Line afterwards draws a plain line.
    ASSERT_TRUE(w.choose(
        { QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Line") }));
    drag(canvas->viewport(), paper.topLeft() + QPointF(100, 300), paper.topLeft() + QPointF(250, 360));
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(lines().constLast()->endShapeType(), 0u);

    // Edit Grid…: the grid sheet edits the document's grid live.
    const bool shown = w.doc()->showGrid();
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Grid"), QStringLiteral("Edit Grid…") }));
    TQGridPanelController* grid = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        grid = w.doc()->findChild<TQGridPanelController*>();
        return grid && grid->window() && grid->window()->isVisible();
    }));
    grid->showGridCheckBox()->click();
    EXPECT_EQ(w.doc()->showGrid(), !shown);
    grid->okButton()->click();
    EXPECT_TRUE(plat::EventPump::until([&] { return !grid->window()->isVisible(); }));

    // Page Setup…: the orientation chosen is the next print's.
    ASSERT_EQ(w.doc()->printInfo().pageLayout().orientation(), QPageLayout::Portrait);
    // The dialog is modal: the user's clicks come while it runs.
    bool landscapeClicked = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* setup = w.widget()->findChild<QPageSetupDialog*>(QStringLiteral("pageSetupDialog"));
        if (!setup || !setup->isVisible())
            return;
        user.stop();
        for (QRadioButton* b : setup->findChildren<QRadioButton*>())
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Landscape")) {
                b->click();
                landscapeClicked = true;
            }
        setup->accept();
    });
    user.start();
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Page Setup…") }));
    ASSERT_TRUE(plat::EventPump::until([&] { return !user.isActive(); }));
    ASSERT_TRUE(landscapeClicked);
    plat::EventPump::endEvent();
    EXPECT_EQ(w.doc()->printInfo().pageLayout().orientation(), QPageLayout::Landscape);
}

// View ▸ Customize Toolbar… chooses and orders the toolbar's items; the
// choice is kept for the windows opened afterwards.
TEST_F(EverydayEditing, CustomizeToolbarChoosesAndOrdersItemsAndKeepsThem)
{
    plat::UserDefaults::standard().remove(QStringLiteral("VRL_ToolbarItems"));
    const QString file = path(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(
        plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("a"), QStringLiteral("b") })));
    const QStringList all = DocumentWindowController::allToolbarItemIdentifiers();
    {
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        EXPECT_EQ(w.window()->toolbarItemIdentifiers(), all);
        ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Customize Toolbar…") }));
        QDialog* sheet = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            sheet = w.widget()->findChild<QDialog*>(QStringLiteral("customizeToolbarSheet"));
            return sheet && sheet->isVisible();
        }));
        auto* list = sheet->findChild<QListWidget*>(QStringLiteral("toolbarItemsList"));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), all.size());
        // Search moved to the front; Print and Markup left out.
        list->insertItem(0, list->takeItem(list->count() - 1));
        for (int i = 0; i < list->count(); ++i) {
            const QString id = list->item(i)->data(Qt::UserRole).toString();
            if (id == QLatin1String("Print") || id == QLatin1String("Markup"))
                list->item(i)->setCheckState(Qt::Unchecked);
        }
        sheet->accept();
        plat::EventPump::endEvent();
        QStringList expected = all;
        expected.removeAll(QStringLiteral("Print"));
        expected.removeAll(QStringLiteral("Markup"));
        expected.move(expected.indexOf(QStringLiteral("Search")), 0);
        EXPECT_EQ(w.window()->toolbarItemIdentifiers(), expected);
        EXPECT_FALSE(w.window()->toolbarMarkupTypeSegmentedControl()->isVisible());
    }
    {
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        QStringList expected = all;
        expected.removeAll(QStringLiteral("Print"));
        expected.removeAll(QStringLiteral("Markup"));
        expected.move(expected.indexOf(QStringLiteral("Search")), 0);
        EXPECT_EQ(w.window()->toolbarItemIdentifiers(), expected);
        // The default set puts everything back.
        ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Customize Toolbar…") }));
        QDialog* sheet = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            sheet = w.widget()->findChild<QDialog*>(QStringLiteral("customizeToolbarSheet"));
            return sheet && sheet->isVisible();
        }));
        sheet->findChild<QPushButton*>(QStringLiteral("toolbarDefaultSetButton"))->click();
        sheet->accept();
        plat::EventPump::endEvent();
        EXPECT_EQ(w.window()->toolbarItemIdentifiers(), all);
    }
    plat::UserDefaults::standard().remove(QStringLiteral("VRL_ToolbarItems"));
}

// A new text box edited in place: while the user types, the page under the
// editor shows neither its placeholder nor its text (the editor shows the
// text); once the editing ends the page shows what was typed.
TEST_F(EverydayEditing, AnEditedTextBoxLeavesItsTextToTheEditor)
{
    const QString file = path(QStringLiteral("Blank.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::drawPdf([](QPainter&, QPdfWriter&) {})));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView* canvas = w.canvas();
    canvas->setScaleFactor(1.0);
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    canvas->goToPage(page);
    ASSERT_TRUE(w.choose(
        { QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Text Box") }));
    const QRectF paper = canvas->pageRectInView(*page);
    const QPointF at = paper.topLeft() + QPointF(150, 150);
    drag(canvas->viewport(), at, at);
    std::shared_ptr<VRL_TextBox> box;
    for (const auto& object : page->pageObjects())
        if (auto b = std::dynamic_pointer_cast<VRL_TextBox>(object))
            box = b;
    ASSERT_TRUE(box);
    ASSERT_EQ(box->plainText(), QStringLiteral("New Text Box"));
    // Dark pixels of the page, drawn as the canvas draws it, inside the box.
    const auto inkInBox = [&] {
        const QImage image = page->imageRepresentationForBox(plat::PDFDisplayBox::Media, 1.0, Qt::white);
        const QRectF b = box->bounds();
        const double top = image.height() - b.bottom();
        int ink = 0;
        for (int y = int(top); y < int(top + b.height()); ++y)
            for (int x = int(b.left()); x < int(b.right()); ++x)
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height()
                    && qGray(image.pixel(x, y)) < 128)
                    ++ink;
        return ink;
    };
    // A new box opens for typing: the editor shows the placeholder, the page
    // under it does not; once the editing ends the page shows it.
    ASSERT_TRUE(box->isEditing());
    EXPECT_EQ(inkInBox(), 0);
    box->endEditing();
    ASSERT_FALSE(box->isEditing());
    ASSERT_GT(inkInBox(), 0);

    // A double click on the box edits it; the placeholder, selected whole,
    // gives way to the typing.
    const QPointF centre = canvas->pageSpace(*page).toView(box->bounds().center());
    QWidget* port = canvas->viewport();
    const auto send = [&](QEvent::Type type) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, centre, port->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    ASSERT_TRUE(box->isEditing());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Hi"));
    EXPECT_EQ(box->plainText(), QStringLiteral("Hi"));
    EXPECT_EQ(inkInBox(), 0);
    box->endEditing();
    EXPECT_FALSE(box->isEditing());
    EXPECT_GT(inkInBox(), 0);
}

// The page-geometry popovers tell which key widens their scope by the key's
// name on this platform: Alt, as the menus say it.
TEST_F(EverydayEditing, PopoverHintsNameTheAltKey)
{
    const QString file = path(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(
        plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("a"), QStringLiteral("b") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_PDFView& canvas = *w.canvas();
    const auto page = VRL_PDFPage::cast(canvas.document()->pageAtIndex(0));
    std::vector<std::unique_ptr<QWidget>> popovers;
    popovers.emplace_back(new VRL_CropAndShiftSettingsViewControllerMediaBox(canvas, page));
    popovers.emplace_back(new VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox(canvas, page, 1));
    popovers.emplace_back(new VRL_TileSettingsViewController(canvas));
    for (const auto& popover : popovers) {
        QStringList hints;
        for (const QLabel* label : popover->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Hold down")))
                hints << label->text();
        ASSERT_EQ(hints.size(), 1) << popover->metaObject()->className();
        EXPECT_TRUE(hints.constFirst().startsWith(QStringLiteral("Hold down the alt key")))
            << hints.constFirst().toStdString();
        EXPECT_FALSE(hints.constFirst().contains(QStringLiteral("option"), Qt::CaseInsensitive));
    }
}

} // namespace
