// The assistant page view: its context menu starts with "Go to Page:".
#include "foundation/widgets/AssistantPDFView.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/MenuItemState.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace {

// Makes a PDF of blank pages in memory. The painter opens the first page itself, so the loop
// starts at 1: pages = 3 calls newPage twice, and 0 or 1 both give one page.
std::shared_ptr<plat::PDFDocument> pagesDoc(int pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(300, 400), QPageSize::Point));
    QPainter p(&w);
    for (int i = 1; i < pages; ++i)
        w.newPage();
    // Ending the painter completes the PDF in bytes, so this has to come before fromData reads
    // them.
    p.end();
    return plat::PDFDocument::fromData(bytes);
}

// Flattens a menu to its texts, with "-" for a separator, so that a whole menu can be compared in
// one check.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(AssistantPDFView, ContextMenuStartsWithGoToPage)
{
    VRL_AssistantPDFView view;
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto doc = pagesDoc(3);
    ASSERT_TRUE(doc);
    view.setDocument(doc);

    // The test owns the menu it gets, and the submenu and actions used below are valid only as
    // long as that menu lives.
    std::unique_ptr<QMenu> menu(view.menuForEvent(QPointF(10, 10)));
    const QList<QAction*> items = menu->actions();
    // Fatal on failure, because the next lines index the first three items.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Go to Page:"));
    ASSERT_NE(items[0]->menu(), nullptr);
    EXPECT_EQ(items[0]->menu()->title(), QStringLiteral("Go to Page:"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(plat::MenuItemState::command(items[2]), QStringLiteral("copy")); // then the page view's items
    QMenu* pages = items[0]->menu();
    EXPECT_EQ(titles(pages), (QStringList { "1", "2", "3" }));
    for (QAction* a : pages->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());

    // Titles count from 1 and page indexes from 0: the action at index 2 reads "3" and leads to
    // pageAtIndex(2).
    pages->actions()[2]->trigger();
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(2));
    pages->actions()[0]->trigger();
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(0));

    // Rebuilt on every request; titles that are not page numbers do nothing.
    doc->removePageAtIndex(2);
    view.layoutDocumentView();
    // The new menu is built before reset deletes the old one. From here on items and pages point
    // into a deleted menu and must not be used.
    menu.reset(view.menuForEvent(QPointF(10, 10)));
    EXPECT_EQ(titles(menu->actions()[0]->menu()), (QStringList { "1", "2" }));
    // With two pages left, "7" is a number out of range and "two" is no number at all. Both calls
    // leave the view on the first page, where the last trigger put it.
    QAction stray(QStringLiteral("7"));
    view.goToPageNumberAction(&stray);
    stray.setText(QStringLiteral("two"));
    view.goToPageNumberAction(&stray);
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(0));

    // Without pages the submenu is empty.
    view.setDocument(std::make_shared<plat::PDFDocument>());
    menu.reset(view.menuForEvent(QPointF(10, 10)));
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Go to Page:"));
    EXPECT_TRUE(menu->actions()[0]->menu()->actions().isEmpty());
    // No document at all gives the same result as a document without pages: the item stays and its
    // submenu is empty.
    view.setDocument(nullptr);
    menu.reset(view.menuForEvent(QPointF(10, 10)));
    EXPECT_TRUE(menu->actions()[0]->menu()->actions().isEmpty());
}
