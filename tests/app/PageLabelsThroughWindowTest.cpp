// Page labels follow their pages when pages are put in through the window:
// splitting, tiling, inserting and interleaving another file, splitting
// every page and taking it back. Each page keeps the label it had, a page
// without one has none, in the page list and in the saved file alike.
#include "ProgramWindow.h"

#include "canvas/TileSettingsPopover.h"
#include "model/VRL_PDFPage.h"
#include "pagetools/PageListModel.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/Corpus.h"
#include "tests/support/ReaderDump.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

namespace {

using varnel::test::ProgramWindow;

class PageLabelsThroughWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

public:
    // The label column of the window's page list.
    QStringList listedLabels() const
    {
        QStringList labels;
        const QAbstractItemModel* model = w->window()->pagesListView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            labels << model->index(row, VRL_PageListModel::LabelColumn).data().toString();
        return labels;
    }
    // The label each page should have, by where it came from: a page of the
    // file ("Potato n") its own, a page of the other file ("Other n") "A-n",
    // a piece of the first page without its text none, as that page.
    QStringList expectedLabels(const QStringList& original) const
    {
        static const QRegularExpression from(QStringLiteral("(Potato|Other) (\\d+)"));
        QStringList list;
        const auto pdf = w->doc()->sourcePDFDocument();
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            const auto m = from.match(pdf->pageAtIndex(i)->string());
            if (!m.hasMatch())
                list << QString();
            else if (m.captured(1) == QLatin1String("Other"))
                list << QStringLiteral("A-") + m.captured(2);
            else
                list << original.value(m.captured(2).toInt());
        }
        return list;
    }
    void selectRow(int row) const
    {
        QTableView* list = w->window()->pagesListView();
        const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        plat::EventPump::endEvent();
    }
    void settle() const
    {
        EXPECT_TRUE(w->doc()->waitForBackgroundWork(20000));
        plat::EventPump::until([&] { return !w->doc()->longWindedOperationInProgress(); }, 20000);
        plat::EventPump::endEvent();
    }
    // The item of the canvas's context menu over the middle of page one.
    bool canvasMenu(const QString& item) const
    {
        VRL_PDFView* canvas = w->canvas();
        const auto page = canvas->document()->pageAtIndex(0);
        canvas->goToPage(page);
        plat::EventPump::endEvent();
        const QPointF middle = page->boundsForBox(canvas->displayBox()).center();
        std::unique_ptr<QMenu> menu(canvas->menuForEvent(canvas->pageSpace(*page).toView(middle).toPoint()));
        for (QAction* a : menu->actions())
            if (a->text() == item && a->isEnabled()) {
                a->trigger();
                plat::EventPump::endEvent();
                return true;
            }
        return false;
    }
    // File ▸ Import ▸ item, the open panel given the file.
    bool importFile(const QString& item, const QString& file) const
    {
        if (!w->choose({ QStringLiteral("File"), QStringLiteral("Import"), item }))
            return false;
        plat::FilePanelDialog* panel = varnel::test::shownFilePanel();
        if (!panel || !panel->nameField())
            return false;
        panel->nameField()->setText(file);
        panel->accept();
        plat::EventPump::endEvent();
        // A sheet of options the import asks for is taken as offered.
        plat::EventPump::until([] { return QApplication::activeModalWidget() != nullptr; }, 500);
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialog && dialog != w->widget())
            dialog->accept();
        settle();
        return true;
    }
    // File ▸ Save As… into the folder; the labels the written file gives its
    // pages (empty when it was not written).
    QStringList saveAs(const QString& name) const
    {
        if (!w->choose({ QStringLiteral("File"), QStringLiteral("Save As…") }))
            return {};
        plat::SavePanel* panel = nullptr;
        plat::EventPump::until([&] {
            for (auto* p : w->doc()->findChildren<plat::SavePanel*>())
                if (p->dialog() && p->dialog()->isVisible())
                    panel = p;
            return panel != nullptr;
        });
        if (!panel)
            return {};
        panel->setDirectory(dir.path());
        panel->setNameFieldStringValue(name);
        panel->save();
        const QString out = dir.filePath(name);
        if (!plat::EventPump::until([&] { return QFile::exists(out) && !w->doc()->isSaving(); }, 20000))
            return {};
        EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
        const auto written = plat::PDFDocument::fromFile(out);
        QStringList labels;
        for (qint64 i = 0; written && i < written->pageCount(); ++i)
            labels << written->labelForPageIndex(i);
        return labels;
    }
    // The other file: two pages, labelled "A-1" and "A-2" in it.
    QString otherFile() const
    {
        const QString path = dir.filePath(QStringLiteral("Other.pdf"));
        plat::testing::writeFile(path,
            plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D /P (A-) "
                                    ">>] >> >>",
                "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>"
                " /Contents 5 0 R >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>"
                " /Contents 6 0 R >>",
                varnel::test::pdfStreamObject("", "BT /F1 30 Tf 200 400 Td (Other 1) Tj ET"),
                varnel::test::pdfStreamObject("", "BT /F1 30 Tf 200 400 Td (Other 2) Tj ET"),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>" }));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<ProgramWindow> w;
};

} // namespace

// Split, tiled, inserted and interleaved pages: every page of the file keeps
// its label, the pieces of a page without a label have none, the pages of
// another file keep theirs; the saved file labels the pages as the list
// shows them, also after splitting every page, saving and undoing.
TEST_F(PageLabelsThroughWindow, LabelsFollowTheirPagesInTheListAndTheFile)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("hybrid-xref.pdf"));
    ASSERT_TRUE(entry);
    const QStringList original { "", "", "i", "ii", "iii", "iv", "v", "", "", "vi", "vii", "", "2", "3", "4",
        "6", "7", "8", "9", "", "12", "13", "16059", "l", "li", "lii", "liii", "liv", "lv", "liv" };
    struct Case
    {
        const char* name;
        std::function<bool(PageLabelsThroughWindow&)> act;
        int pages;
    };
    const Case cases[] = {
        { "split page 1 vertically",
            [](PageLabelsThroughWindow& t) {
                if (!t.canvasMenu(QStringLiteral("Split Pages Vertically…")))
                    return false;
                t.w->shortcut(QKeySequence(Qt::Key_Return));
                t.settle();
                return true;
            },
            31 },
        { "tile page 1 two by two",
            [](PageLabelsThroughWindow& t) {
                if (!t.canvasMenu(QStringLiteral("Tile Pages…")))
                    return false;
                plat::EventPump::until(
                    [&] { return t.w->canvas()->popover() && t.w->canvas()->popover()->isShown(); });
                auto* tiles = t.w->canvas()->popover()
                    ? qobject_cast<VRL_TileSettingsViewController*>(t.w->canvas()->popover()->contentWidget())
                    : nullptr;
                if (!tiles)
                    return false;
                tiles->tileButton()->click();
                t.settle();
                return true;
            },
            33 },
        { "insert another file at row 3",
            [](PageLabelsThroughWindow& t) {
                t.selectRow(2);
                return t.importFile(QStringLiteral("Insert Document…"), t.otherFile());
            },
            32 },
        { "interleave another file",
            [](PageLabelsThroughWindow& t) {
                t.selectRow(0);
                return t.importFile(QStringLiteral("Interleave PDF Documents…"), t.otherFile());
            },
            32 },
        { "split all pages, save, undo",
            [](PageLabelsThroughWindow& t) {
                if (!t.canvasMenu(QStringLiteral("Split Pages Vertically…"))
                    || !t.canvasMenu(QStringLiteral("Split All Pages")))
                    return false;
                varnel::test::answerShownAlert({}, 1000);
                t.settle();
                if (t.w->doc()->sourcePDFDocument()->pageCount() != 60)
                    return false;
                const QStringList split = t.listedLabels();
                EXPECT_EQ(t.saveAs(QStringLiteral("split.pdf")), split);
                t.w->shortcut(QKeySequence::Undo);
                t.settle();
                return true;
            },
            30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = dir.filePath(QStringLiteral("hybrid %1.pdf").arg(&c - cases));
        ASSERT_TRUE(QFile::copy(entry->path, copy));
        w = std::make_unique<ProgramWindow>();
        ASSERT_TRUE(w->open(copy));
        ASSERT_EQ(listedLabels(), original);
        ASSERT_TRUE(c.act(*this));
        ASSERT_EQ(w->doc()->sourcePDFDocument()->pageCount(), c.pages);
        const QStringList shown = listedLabels();
        const QStringList expected = expectedLabels(original);
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown.at(i).toStdString(), expected.value(i).toStdString()) << "page " << i + 1;
        EXPECT_EQ(saveAs(QStringLiteral("saved %1.pdf").arg(&c - cases)), shown);
        w.reset();
    }
}
