// The page list of a document window as the user meets it: relabelling
// through the list's context menu and popover, sorting by a column header,
// and undo and redo showing in the list at once.
#include "PageListSupport.h"

#include "document/DocumentWindow.h"
#include "pagetools/PageListModel.h"
#include "pagetools/PagePopovers.h"
#include "pagetools/PageTools.h"
#include "pagetools/PagesListView.h"

#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/Popover.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class PageListInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_installPageTools();
        const QString path = docs.folder() + QStringLiteral("/Four.pdf");
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") })));
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        for (qint64 i = 0; i < 4; ++i)
            doc->objectInPagesAtIndex(i)->setPrivSourceName(QString(QChar(char16_t(u'A' + i))));
        doc->makeWindowControllers();
        auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1100, 800);
        doc->showWindows();
        list = qobject_cast<VRL_PagesListView*>(wc->pagesListView());
        ASSERT_TRUE(list);
        ASSERT_TRUE(plat::EventPump::until([&] { return list->isVisible() && list->width() > 50; }));
        doc->undoManager()->removeAllActions();
    }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        VRL_uninstallPageTools();
    }

    // The label column as the list shows it.
    QStringList shownLabels() const
    {
        QStringList labels;
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            labels << model->index(row, VRL_PageListModel::LabelColumn).data().toString();
        return labels;
    }
    void selectRows(const QList<int>& rows)
    {
        list->clearSelection();
        for (int row : rows) {
            const QRect cell = list->visualRect(list->model()->index(row, VRL_PageListModel::LabelColumn));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        plat::EventPump::endEvent();
    }
    // The popover of the context menu's "Relabel Selected Pages…".
    VRL_RelabelViewController* openRelabel()
    {
        std::unique_ptr<QMenu> menu(list->makeContextMenu());
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Relabel Selected Pages…"))
                item = a;
        EXPECT_TRUE(item && item->isEnabled());
        if (!item || !item->isEnabled())
            return nullptr;
        item->trigger();
        EXPECT_TRUE(plat::EventPump::until([&] { return list->popover() && list->popover()->isShown(); }));
        return list->popover() ? qobject_cast<VRL_RelabelViewController*>(list->popover()->contentWidget())
                               : nullptr;
    }
    // Its Relabel button, clicked.
    void confirmRelabel(VRL_RelabelViewController* panel)
    {
        QPointer<plat::Popover> popover = list->popover();
        QPushButton* confirm = nullptr;
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Relabel"))
                confirm = b;
        ASSERT_TRUE(confirm);
        confirm->click();
        EXPECT_TRUE(plat::EventPump::until([&] { return !popover || !popover->isShown(); }));
        plat::EventPump::endEvent();
    }
    // The popover filled in (the style first) and confirmed.
    void relabel(int style, const QString& start)
    {
        VRL_RelabelViewController* panel = openRelabel();
        ASSERT_TRUE(panel);
        panel->numeralStylePopupButton()->setCurrentIndex(style);
        panel->startField()->setText(start);
        confirmRelabel(panel);
    }
    QString undoName() const { return doc->undoManager()->undoActionName(); }

    pagetools_test::Documents docs;
    QPointer<PDFVarnelDocument> doc;
    VRL_PagesListView* list = nullptr;
};

} // namespace

// The popover relabels by the document's rules for start values: a start that
// is no numeral of its style counts from its integer value less one (an
// arabic start from its leading integer, 0 when there is none).
TEST_F(PageListInWindow, ThePopoverRelabelsByTheStartValueRules)
{
    struct Case
    {
        int style;
        QString start;
        QStringList labels;
    };
    const Case cases[] = {
        { 2, QStringLiteral("3"), { QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV") } },
        { 0, QStringLiteral("x7"), { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") } },
        { 1, QStringLiteral("iv"), { QStringLiteral("iv"), QStringLiteral("v"), QStringLiteral("vi") } },
        { 3, QStringLiteral("z"), { QStringLiteral("z"), QStringLiteral("aa"), QStringLiteral("ab") } },
        { 0, QStringLiteral("99999999999"),
            { QStringLiteral("2147483647"), QStringLiteral("2147483648"), QStringLiteral("2147483649") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        selectRows({ 0, 1, 3 });
        relabel(c.style, c.start);
        const QStringList shown = shownLabels();
        EXPECT_EQ((QStringList { shown.at(0), shown.at(1), shown.at(3) }), c.labels);
        EXPECT_EQ(undoName(), QStringLiteral("Relabel pages"));
    }
}

// A start typed before the style is chosen is kept when it is a numeral of
// that style, or refused with a beep, never emptied in silence.
TEST_F(PageListInWindow, AStartTypedBeforeTheStyleIsKept)
{
    struct Case
    {
        QString typed;
        int style;
        QString field;
        int beeps;
        QStringList labels;
    };
    const Case cases[] = {
        { QStringLiteral("iv"), 1, QStringLiteral("iv"), 0, { "A-iv", "A-v", "A-vi" } },
        { QStringLiteral("iv"), 2, QStringLiteral("IV"), 0, { "A-IV", "A-V", "A-VI" } },
        { QStringLiteral("12"), 1, QStringLiteral("xii"), 0, { "A-xii", "A-xiii", "A-xiv" } },
        { QStringLiteral("0"), 1, QStringLiteral("0"), 1, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + std::to_string(c.style));
        plat::FakeBeep beep;
        selectRows({ 0, 1, 3 });
        VRL_RelabelViewController* panel = openRelabel();
        ASSERT_TRUE(panel);
        panel->numeralStylePopupButton()->setCurrentIndex(0);
        panel->startField()->clear();
        beep.reset();
        QTest::keyClicks(panel->startField(), c.typed);
        panel->numeralStylePopupButton()->setCurrentIndex(c.style);
        EXPECT_EQ(panel->startField()->text(), c.field);
        EXPECT_EQ(beep.count(), c.beeps);
        panel->prefixField()->clear();
        QTest::keyClicks(panel->prefixField(), QStringLiteral("A-"));
        if (c.labels.isEmpty()) {
            list->popover()->close();
            plat::EventPump::endEvent();
            continue;
        }
        confirmRelabel(panel);
        const QStringList shown = shownLabels();
        EXPECT_EQ((QStringList { shown.at(0), shown.at(1), shown.at(3) }), c.labels);
        doc->undoManager()->undo();
        plat::EventPump::endEvent();
    }
}

// A sort by a column header is one step named after the sort; the step
// before keeps its own name.
TEST_F(PageListInWindow, ASortByAColumnIsAStepOfItsOwnName)
{
    selectRows({ 0 });
    relabel(0, QStringLiteral("9"));
    ASSERT_EQ(undoName(), QStringLiteral("Relabel page"));

    QHeaderView* header = list->horizontalHeader();
    const int x = header->sectionViewportPosition(VRL_PageListModel::LabelColumn)
        + header->sectionSize(VRL_PageListModel::LabelColumn) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    plat::EventPump::endEvent();
    EXPECT_EQ(pagetools_test::Documents::names(doc), QStringLiteral("BCDA"));
    EXPECT_EQ(undoName(), QStringLiteral("Sort pages by label ascending"));

    doc->undoManager()->undo();
    plat::EventPump::endEvent();
    EXPECT_EQ(pagetools_test::Documents::names(doc), QStringLiteral("ABCD"));
    EXPECT_EQ(undoName(), QStringLiteral("Relabel page"));
}

// Undo and redo of a relabel show in the list at once: its rows are told to
// show their pages again.
TEST_F(PageListInWindow, UndoAndRedoOfARelabelShowAtOnce)
{
    selectRows({ 0 });
    relabel(0, QStringLiteral("9"));
    EXPECT_EQ(shownLabels(), (QStringList { "9", "2", "3", "4" }));

    QSignalSpy shown(list->model(), &QAbstractItemModel::dataChanged);
    doc->undoManager()->undo();
    plat::EventPump::endEvent();
    EXPECT_EQ(shownLabels(), (QStringList { "1", "2", "3", "4" }));
    EXPECT_GE(shown.count(), 1);
    shown.clear();
    doc->undoManager()->redo();
    plat::EventPump::endEvent();
    EXPECT_EQ(shownLabels(), (QStringList { "9", "2", "3", "4" }));
    EXPECT_GE(shown.count(), 1);
}
