// What the document window shows and offers after everyday changes, as a
// user makes them: a text box once its editing ends, page labels on a blank
// page put in among labelled ones, a quarter turn of a page taken back with
// Edit > Undo, a file of turned pages that opens upright, and pages
// wider than the window opening at their left edge.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "pagetools/LabelSettingsEditor.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "shapes/TextBox.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using varnel::test::ProgramWindow;

// The canvas as the user sees it once every page image asked for is drawn.
QImage settledView(VRL_PDFView& canvas)
{
    // A paint asks for the images it lacks.
    (void)canvas.viewport()->grab();
    EXPECT_TRUE(plat::EventPump::until([&] { return canvas.pendingRenders() == 0; }, 20000));
    plat::EventPump::endEvent();
    return canvas.viewport()->grab().toImage();
}

// Dark pixels of the view inside a rectangle (view points), leaving out
// the given rectangles.
int inkIn(const QImage& shot, const QRectF& area, const QList<QRectF>& besides = {})
{
    const double dpr = shot.devicePixelRatio();
    int ink = 0;
    const QRect r = area.toAlignedRect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            if (std::any_of(besides.begin(), besides.end(), [&](const QRectF& b) { return b.contains(p); }))
                continue;
            const QPoint px = (p * dpr).toPoint();
            if (!shot.rect().contains(px))
                continue;
            const QColor c = shot.pixelColor(px);
            if (c.lightness() < 110 && std::abs(c.red() - c.blue()) < 40)
                ++ink;
        }
    return ink;
}

class WindowShowsChanges : public ::testing::Test
{
protected:
    // A blank page opened in the window at 100 %, shown.
    bool openBlankPage(ProgramWindow& w)
    {
        if (!w.open(file(QStringLiteral("Blank.pdf"), plat::testing::drawPdf([](QPainter&, QPdfWriter&) {}))))
            return false;
        w.canvas()->setScaleFactor(1.0);
        w.canvas()->goToPage(w.canvas()->document()->pageAtIndex(0));
        return true;
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

// A text box typed into: once Escape ends the editing, the box, still
// selected, shows its text on the page at once, not only after something
// else redraws the page.
TEST_F(WindowShowsChanges, ATextBoxShowsItsTextWhenTheEditingEnds)
{
    ProgramWindow w;
    ASSERT_TRUE(openBlankPage(w));
    VRL_PDFView* canvas = w.canvas();
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    const std::shared_ptr<VRL_TextBox> box = w.typeIntoNewTextBox(*page, QStringLiteral("Hello there"));
    ASSERT_TRUE(box);
    // The page drawn while the editor shows the text.
    (void)settledView(*canvas);

    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    ASSERT_FALSE(box->isEditing());
    ASSERT_TRUE(std::any_of(canvas->selectedObjects().begin(), canvas->selectedObjects().end(),
        [&](const auto& s) { return s.object == box; }))
        << "the box stays selected";
    const QImage shot = settledView(*canvas);
    const auto space = canvas->pageSpace(*page);
    QList<QRectF> handles;
    for (const QRectF& thumb : box->selectionThumbsForScaleFactor(canvas->scaleFactor()))
        handles << space.rectToView(thumb).adjusted(-2, -2, 2, 2);
    const QRectF inside = space.rectToView(box->bounds()).adjusted(2, 2, -2, -2);
    EXPECT_GT(inkIn(shot, inside, handles), 20) << "the typed text is drawn on the page";
}

// A text box dragged lower than one line of its text keeps what is typed
// into it: on the page once the editing ends (cut at the box's edge) and in
// the written file.
TEST_F(WindowShowsChanges, ATextBoxLowerThanALineKeepsItsText)
{
    ProgramWindow w;
    ASSERT_TRUE(openBlankPage(w));
    VRL_PDFView* canvas = w.canvas();
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    const std::shared_ptr<VRL_TextBox> box
        = w.typeIntoNewTextBox(*page, QStringLiteral("Lowbox"), QPoint(200, 7));
    ASSERT_TRUE(box);
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    ASSERT_FALSE(box->isEditing());
    ASSERT_LT(box->bounds().height(), 12) << "the box stays lower than its line";
    // Deselected, so that no handle is counted as ink.
    canvas->setScaleFactor(3.0);
    canvas->goToRect(box->bounds(), page);
    w.shortcut(QKeySequence(Qt::Key_Escape));
    plat::EventPump::endEvent();
    const QImage shot = settledView(*canvas);
    const QRectF inside = canvas->pageSpace(*page).rectToView(box->bounds()).adjusted(4, 1, -4, -1);
    EXPECT_GT(inkIn(shot, inside), 10) << "the typed text is drawn on the page";

    const QString saved = dir.filePath(QStringLiteral("Saved.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc()->writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    const auto text = plat::testing::pdftotextText(saved);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Lowbox"))) << text->toStdString();
}

// Three documents opened together: each window, cascaded below and right of
// the one before, lies within the screen.
TEST_F(WindowShowsChanges, WindowsOpenedTogetherStayWithinTheScreen)
{
    ProgramWindow a, b, c;
    ProgramWindow* windows[] = { &a, &b, &c };
    int i = 0;
    for (ProgramWindow* w : windows) {
        ASSERT_TRUE(w->open(
            file(QStringLiteral("Doc%1.pdf").arg(++i), plat::testing::makePdf({ QStringLiteral("x") })),
            QSize()));
        const QRect available = w->widget()->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(w->widget()->frameGeometry()))
            << "window " << i << " runs off the screen: " << w->widget()->frameGeometry().y() << "+"
            << w->widget()->frameGeometry().height() << " of " << available.height();
    }
}

// Page labels drawn at the top of every page: a blank page put in from the
// page list's context menu has no label (the label of its place is the
// next page's): it is listed, drawn and written without one, while the
// pages around it keep theirs, on screen and in the written file.
TEST_F(WindowShowsChanges, ABlankPagePutInAmongLabelledPagesHasNoLabel)
{
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Three.pdf"),
        plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }))));
    VRL_PDFView* canvas = w.canvas();
    canvas->setScaleFactor(1.0);

    // Tools > Page Labels…: drawn at the top, on an opaque backdrop.
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Page Labels…") }));
    VRL_LabelSettingsEditor* sheet = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        sheet = w.widget()->findChild<VRL_LabelSettingsEditor*>();
        return sheet && sheet->isVisible();
    }));
    QTest::keyClick(sheet->pageLabelModePopupButton(), Qt::Key_Down); // "At Top"
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    ASSERT_EQ(w.doc()->pageLabelMode(), 1);

    // The page list: the second row selected, Insert Blank Page from its
    // context menu.
    QTableView* list = w.window()->pagesListView();
    ASSERT_TRUE(list);
    const QPoint row = list->visualRect(list->model()->index(1, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
    QApplication::sendEvent(list->viewport(), &event);
    ASSERT_TRUE(plat::EventPump::until([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* insert = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Insert Blank Page"))
            insert = a;
    ASSERT_TRUE(insert && insert->isEnabled());
    menu->close();
    insert->trigger();
    plat::EventPump::endEvent();
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->pageCount(), 4);
    const auto blank = VRL_PDFPage::cast(pdf->pageAtIndex(1));
    ASSERT_TRUE(blank->string().trimmed().isEmpty());
    QStringList listed;
    for (int i = 0; i < 4; ++i)
        listed << list->model()->index(i, 2).data().toString();
    EXPECT_EQ(listed, (QStringList { "1", "", "2", "3" }));

    // On screen: the label's place at the top of the blank page has no ink,
    // the page after it shows its own.
    for (int i : { 1, 2 }) {
        const auto shown = pdf->pageAtIndex(i);
        canvas->goToPage(shown);
        const QImage shot = settledView(*canvas);
        const QRectF paper = canvas->pageRectInView(*shown);
        const int ink = inkIn(shot, QRectF(paper.left(), paper.top(), paper.width(), 20));
        if (i == 1)
            EXPECT_LE(ink, 5) << "a label drawn on the blank page";
        else
            EXPECT_GT(ink, 5) << "no label drawn on page " << i + 1;
    }

    // Written: the blank page carries no label, as text or in the file's
    // labels; the pages around it carry their own.
    const QString out = dir.filePath(QStringLiteral("Labelled.pdf"));
    plat::Error error;
    ASSERT_TRUE(w.doc()->writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    EXPECT_EQ(plat::testing::qpdfCheck(out).exitCode, 0);
    const auto written = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), 4);
    EXPECT_EQ(written->pageAtIndex(1)->string().simplified(), QString());
    EXPECT_EQ(written->pageAtIndex(1)->label(), QString());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(written->pageAtIndex(i)->label(), listed.at(i)) << i;
}

// Tools > Rotate > Rotate Right with a page picked in the page list: the
// document is changed and Edit > Undo takes the turn back, leaving the
// document as it was opened; Edit > Redo turns it again.
TEST_F(WindowShowsChanges, EditUndoTakesBackAQuarterTurn)
{
    ProgramWindow w;
    ASSERT_TRUE(w.open(file(QStringLiteral("Two.pdf"),
        plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two") }))));
    QTableView* list = w.window()->pagesListView();
    ASSERT_TRUE(list);
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    list->setFocus();
    const auto pdf = w.doc()->sourcePDFDocument();
    const auto second = pdf->pageAtIndex(1);
    ASSERT_EQ(second->rotation(), 0);

    ASSERT_TRUE(
        w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    const auto turned = w.doc()->sourcePDFDocument()->pageAtIndex(1);
    const QSizeF size = turned->displaySize(plat::PDFDisplayBox::Media);
    EXPECT_GT(size.width(), size.height()) << "the page is turned";
    EXPECT_TRUE(w.widget()->isWindowModified());

    const auto editItem = [&](const QString& prefix) -> QAction* {
        QMenu* edit = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
        if (!edit)
            return nullptr;
        emit edit->aboutToShow();
        for (QAction* a : edit->actions())
            if (a->text().startsWith(prefix))
                return a;
        return nullptr;
    };
    QAction* undo = editItem(QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Rotate page right"));
    undo->trigger();
    plat::EventPump::endEvent();
    const auto back = w.doc()->sourcePDFDocument()->pageAtIndex(1);
    EXPECT_EQ(back->rotation(), 0);
    const QSizeF upright = back->displaySize(plat::PDFDisplayBox::Media);
    EXPECT_LT(upright.width(), upright.height());
    EXPECT_FALSE(w.widget()->isWindowModified());

    QAction* redo = editItem(QStringLiteral("Redo"));
    ASSERT_TRUE(redo && redo->isEnabled());
    redo->trigger();
    plat::EventPump::endEvent();
    EXPECT_EQ(w.doc()->sourcePDFDocument()->pageAtIndex(1)->rotation(), 90);
    EXPECT_TRUE(w.widget()->isWindowModified());
}

// A file whose pages carry a rotation opens with them rebuilt upright: the
// document differs from the file, so it is marked changed, and the rebuild
// is not a step to undo.
TEST_F(WindowShowsChanges, AFileOfTurnedPagesOpensUprightAndMarkedChanged)
{
    const QString source = file(QStringLiteral("Plain.pdf"),
        plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }));
    const QString path = dir.filePath(QStringLiteral("Turned.pdf"));
    {
        auto pdf = plat::PDFDocument::fromFile(source);
        ASSERT_TRUE(pdf);
        pdf->pageAtIndex(0)->setRotation(90);
        pdf->pageAtIndex(1)->setRotation(90);
        ASSERT_TRUE(pdf->writeToFile(path));
    }
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
    plat::EventPump::endEvent();
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->pageCount(), 3);
    EXPECT_EQ(pdf->numberOfRotatedPages(), 0u) << "the turned pages are shown upright";
    const QSizeF first = pdf->pageAtIndex(0)->displaySize(plat::PDFDisplayBox::Media);
    EXPECT_GT(first.width(), first.height());
    EXPECT_TRUE(w.doc()->isDocumentEdited());
    EXPECT_TRUE(w.widget()->isWindowModified());
    EXPECT_FALSE(w.doc()->undoManager()->canUndo());
}

// Pages wider than the window open at the top-left corner of the first
// page: a wide page alone, and a letter page before a wide one (the letter
// page sits in the middle of the wide document).
TEST_F(WindowShowsChanges, PagesWiderThanTheWindowOpenAtTheirLeftEdge)
{
    const QSizeF wide(2400, 600);
    const QByteArray wideOnly = plat::testing::makePdf({ QStringLiteral("wide") }, wide);
    // A letter page, then a wide one.
    const QByteArray mixed = plat::testing::drawPdf([&](QPainter& painter, QPdfWriter& writer) {
        painter.drawText(QPointF(100, 100), QStringLiteral("letter"));
        writer.setPageSize(QPageSize(wide, QPageSize::Point));
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("wide"));
    });
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = { { "Wide.pdf", wideOnly }, { "Letter then wide.pdf", mixed } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file(QString::fromLatin1(c.name), c.bytes), QSize(900, 700)));
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        plat::EventPump::endEvent();
        VRL_PDFView* canvas = w.canvas();
        const auto first = canvas->document()->pageAtIndex(0);
        const QRectF paper = canvas->pageRectInView(*first);
        const QRectF port(QPointF(0, 0), QSizeF(canvas->viewport()->size()));
        ASSERT_GT(canvas->horizontalScrollBar()->maximum(), 0) << "the document is wider than the view";
        EXPECT_GE(paper.left(), -1.0) << "the left edge of the first page is in sight";
        EXPECT_LT(paper.left(), port.width() / 4);
        EXPECT_GE(paper.top(), -1.0) << "the top of the first page is in sight";
        EXPECT_LT(paper.top(), port.height() / 4);
        EXPECT_EQ(canvas->currentPage(), first);
    }
}

} // namespace
