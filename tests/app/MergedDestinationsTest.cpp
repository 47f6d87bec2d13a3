// Outline items that led to pages merged into one keep the kind of view they
// ask for (the whole page, its width, its height, a rectangle, a point), now
// on the merged page: merged from the page list's context menu, saved with
// Ctrl+S and read back from the file.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "pagetools/PagesListView.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/QpdfObjects.h"
#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using varnel::test::ProgramWindow;

QAction* actionIn(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

TEST(MergedDestinations, ItemsLeadingToMergedPagesKeepTheirViewThere)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Kinds.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::destinationKindsPdf()));
    // The outline items (the links of the merged pages go with their
    // pages into the merged page's drawing).
    const auto items = [](const QStringList& lines) {
        QStringList out;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("Item ")))
                out << line;
        return out;
    };
    const QStringList before = items(plat::testing::qpdfDestinations(file));
    ASSERT_FALSE(before.isEmpty());

    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    auto* list = qobject_cast<VRL_PagesListView*>(w.window()->pagesListView());
    ASSERT_TRUE(list);
    // Pages 1 and 2 picked, merged by stacking.
    list->selectionModel()->clearSelection();
    for (int row : { 0, 1 })
        list->selectionModel()->select(
            list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->setFocus();
    plat::EventPump::endEvent();
    std::unique_ptr<QMenu> menu(list->makeContextMenu());
    QAction* mergeMenu = actionIn(menu.get(), QStringLiteral("Merge Selected Pages"));
    ASSERT_TRUE(mergeMenu && mergeMenu->menu());
    QAction* stacking = actionIn(mergeMenu->menu(), QStringLiteral("Stacking"));
    ASSERT_TRUE(stacking && stacking->isEnabled());
    stacking->trigger();
    plat::EventPump::endEvent();
    ASSERT_EQ(w.doc()->sourcePDFDocument()->pageCount(), 2);

    w.canvas()->setFocus();
    w.shortcut(QKeySequence::Save);
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !w.doc()->isSaving() && !w.doc()->isDocumentEdited(); }, 10000));
    const QStringList after = items(plat::testing::qpdfDestinations(file));
    ASSERT_EQ(after.size(), before.size()) << after.join('\n').toStdString();

    // Item by item: the kind stays; what led to pages 1 and 2 leads to the
    // merged page 1, what led to page 3 to page 2 with the same numbers.
    static const QRegularExpression line(QStringLiteral("^(Item \\d+|link \\d): (\\d+) (/\\w+)(.*)$"));
    int merged = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before.at(i).toStdString() + " -> " + after.at(i).toStdString());
        const auto was = line.match(before.at(i));
        if (!was.hasMatch() || !was.captured(1).startsWith(QLatin1String("Item")))
            continue;
        const auto now = line.match(after.at(i));
        ASSERT_TRUE(now.hasMatch());
        EXPECT_EQ(now.captured(3), was.captured(3)) << "the kind of view";
        if (was.captured(2) == QLatin1String("3")) {
            EXPECT_EQ(now.captured(2), QStringLiteral("2"));
            EXPECT_EQ(now.captured(4), was.captured(4));
        } else {
            EXPECT_EQ(now.captured(2), QStringLiteral("1"));
            ++merged;
        }
    }
    EXPECT_GE(merged, 5);
}

} // namespace
