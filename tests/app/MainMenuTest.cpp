/*
 * Builds the application's menu bar without a dispatcher and checks the result: titles before and
 * after translation, shortcuts, and the paper menus with their codes. Each test builds its own
 * bar, so nothing one test translates or adds reaches another. Items are found by paths of English
 * titles, and those paths keep working after the bar has been translated. Where two items of a
 * menu share a title, the tests go by position instead.
 */
#include "app/MainMenu.h"

#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MenuItemState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Takes the last element of the path as the item and the elements before it as the menus leading
// there. The path must not be empty, because last() needs an element. A null result means there is
// no such item, which some tests expect.
QAction* itemAt(QMenuBar* bar, const QStringList& path)
{
    QMenu* menu = plat::MenuBuilder::findMenu(bar, path.mid(0, path.size() - 1));
    return plat::MenuBuilder::findItem(menu, path.last());
}

// A failed lookup yields a visible marker, so the comparison fails with a readable message and the
// remaining checks still run.
QString titleOf(QMenuBar* bar, const QStringList& path)
{
    QAction* a = itemAt(bar, path);
    return a ? a->text() : QStringLiteral("<missing>");
}

// The table is static, so the returned function captures nothing and stays usable after this call
// returns.
VRL_MainMenu::Translator german()
{
    // Keys are not always the displayed title. Two items that both read "Center" have separate
    // keys with a suffix, and the leading tab or spaces of an indented item belong to its key and
    // to its translation. "Page List" is left out on purpose of the checks below, which expect it
    // to stay English.
    static const QHash<QString, QString> table = {
        { QStringLiteral("File"), QStringLiteral("Ablage") },
        { QStringLiteral("Center (noun)"), QStringLiteral("Mitte") },
        { QStringLiteral("Center (verb)"), QStringLiteral("Zentrieren") },
        { QStringLiteral("Zoom In"), QStringLiteral("Vergrößern") },
        { QStringLiteral("Zoom (View)"), QStringLiteral("Zoom (Ansicht)") },
        { QStringLiteral("Zoom (Window)"), QStringLiteral("Zoomen") },
        { QStringLiteral("A4"), QStringLiteral("DIN A4") },
        { QStringLiteral("A4 (Scaling)"), QStringLiteral("DIN A4 (skaliert)") },
        { QStringLiteral("\tLeft to Right"), QStringLiteral("\tLinks nach rechts") },
        { QStringLiteral("  Thumbnails"), QStringLiteral("  Miniaturen") },
        { QStringLiteral("Highlight Text"), QStringLiteral("Text hervorheben") },
        { QStringLiteral("Hold down the alt key to scale the page contents along to the new size."),
            QStringLiteral("Alt gedrückt halten, um den Inhalt mitzuskalieren.") },
    };
    // A key missing from the table gives an empty string, which the menu walk must treat as "no
    // translation" and not as an empty title.
    return [](const QString& key) { return table.value(key); };
}

} // namespace

// Every lookup fails here, so each title must fall back to English: the suffix of a key such as
// "Center (noun)" must not show, while the indentation must stay.
TEST(MainMenu, WithoutTranslationsTitlesStayEnglishWithTheirKeyRules)
{
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(nullptr));
    VRL_MainMenu::localizeMenuBarMenus(bar.get(), [](const QString&) { return QString(); });

    EXPECT_EQ(titleOf(bar.get(), { "Tools", "Align", "Center" }), QStringLiteral("Center"));
    EXPECT_EQ(titleOf(bar.get(), { "Format", "Text", "Center" }), QStringLiteral("Center"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Zoom" }), QStringLiteral("Zoom"));
    EXPECT_EQ(titleOf(bar.get(), { "Window", "Zoom" }), QStringLiteral("Zoom"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Lists", "Page List" }), QStringLiteral("  Page List"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Lists", "Thumbnails" }), QStringLiteral("  Thumbnails"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Lists", "Search" }), QStringLiteral("  Search"));
    EXPECT_EQ(titleOf(bar.get(), { "File", "Open…" }), QStringLiteral("Open…"));
    EXPECT_EQ(bar->actions().first()->text(), QStringLiteral("PDF Varnel"));

    // This menu repeats titles in the groups on either side of its separator, so a path cannot
    // tell the items apart and they are checked by index.
    QMenu* direction = plat::MenuBuilder::findMenu(bar.get(), { "Format", "Text", "Writing Direction" });
    ASSERT_TRUE(direction);
    const QList<QAction*> items = direction->actions();
    // Stops the test on a wrong count, since the indexes below go up to 8.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Paragraph"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("\tLeft to Right"));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[8]->text(), QStringLiteral("\tRight to Left"));
}

TEST(MainMenu, TranslationsFollowDisambiguatedPositionalAndSubmenuKeys)
{
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(nullptr));
    // A bookmark the user added before the walk keeps its name.
    QMenu* bookmarks = plat::MenuBuilder::findMenu(bar.get(), { "Bookmarks" });
    ASSERT_TRUE(bookmarks);
    // With three items present, the bookmark added next lands at index 3, where the last check of
    // this test looks for it.
    EXPECT_EQ(bookmarks->actions().size(), 3);
    // The title is deliberately one that the table translates. If the walk touched this item, it
    // would become "Vergrößern".
    bookmarks->addAction(QStringLiteral("Zoom In"));

    VRL_MainMenu::localizeMenuBarMenus(bar.get(), german());

    EXPECT_EQ(
        plat::MenuBuilder::findItem(bar.get(), QStringLiteral("File"))->text(), QStringLiteral("Ablage"));
    EXPECT_EQ(titleOf(bar.get(), { "Tools", "Align", "Center" }), QStringLiteral("Mitte"));
    EXPECT_EQ(titleOf(bar.get(), { "Format", "Text", "Center" }), QStringLiteral("Zentrieren"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Zoom" }), QStringLiteral("Zoom (Ansicht)"));
    EXPECT_EQ(titleOf(bar.get(), { "Window", "Zoom" }), QStringLiteral("Zoomen"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Lists", "Thumbnails" }), QStringLiteral("  Miniaturen"));
    EXPECT_EQ(titleOf(bar.get(), { "View", "Lists", "Page List" }), QStringLiteral("  Page List"));

    QMenu* zoom = plat::MenuBuilder::findMenu(bar.get(), { "View", "Zoom" });
    ASSERT_TRUE(zoom);
    // Two neighbouring items use the same key, and a lookup by title could not show that both were
    // translated.
    EXPECT_EQ(zoom->actions().at(2)->text(), QStringLiteral("Vergrößern"));
    EXPECT_EQ(zoom->actions().at(3)->text(), QStringLiteral("Vergrößern"));

    QMenu* direction = plat::MenuBuilder::findMenu(bar.get(), { "Format", "Text", "Writing Direction" });
    // Indexes 2 and 7 are the "Left to Right" items of the two groups; both must be translated and
    // keep their tab.
    EXPECT_EQ(direction->actions().at(2)->text(), QStringLiteral("\tLinks nach rechts"));
    EXPECT_EQ(direction->actions().at(7)->text(), QStringLiteral("\tLinks nach rechts"));

    EXPECT_EQ(titleOf(bar.get(), { "Tools", "Dynamic Annotations", "Mark Up", "Highlight Text" }),
        QStringLiteral("Text hervorheben"));
    EXPECT_EQ(titleOf(bar.get(), { "Tools", "Resize Pages", "A Series", "A4" }), QStringLiteral("DIN A4"));
    EXPECT_EQ(titleOf(bar.get(), { "Tools", "Resize Pages", "A Series", "A4 (Scaling)" }),
        QStringLiteral("DIN A4 (skaliert)"));
    // Tooltips pass through the translator too, with the whole English sentence as the key.
    EXPECT_EQ(itemAt(bar.get(), { "Tools", "Resize Pages" })->toolTip(),
        QStringLiteral("Alt gedrückt halten, um den Inhalt mitzuskalieren."));

    EXPECT_EQ(bookmarks->actions().at(3)->text(), QStringLiteral("Zoom In"));
}

TEST(MainMenu, LeavesOutMacOnlyItemsAndCarriesPaperCodesOnBothTwins)
{
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(nullptr));
    for (const char* gone : { "Services", "Hide PDF Varnel", "Hide Others", "Show All" })
        EXPECT_FALSE(itemAt(bar.get(), { "PDF Varnel", gone })) << gone;
    EXPECT_TRUE(itemAt(bar.get(), { "Format", "Font", "Kern", "Tighten" }));
    EXPECT_TRUE(itemAt(bar.get(), { "Format", "Font", "Ligature", "Use All" }));
    EXPECT_TRUE(itemAt(bar.get(), { "Format", "Font", "Baseline" }));

    struct Case
    {
        const char* series;
        const char* paper;
        int code;
    };
    // Codes cannot be worked out from list positions: A4 is the eighth paper of its series but has
    // 1006, while 4A0, the first, has 1000. Nor do the thousands identify a series, as SRA3 (8011)
    // and F4 (8002) come from different ones.
    const Case cases[]
        = { { "A Series", "A4", 1006 }, { "A Series", "4A0", 1000 }, { "B Series - Japan", "B12", 3012 },
              { "North America", "Letter", 4000 }, { "ANSI", "E", 5004 }, { "Architectural", "E3", 6007 },
              { "PA Series", "PA10", 7010 }, { "RA Series", "SRA3", 8011 }, { "Other", "F4", 8002 } };
    for (const Case& c : cases) {
        // The series is needed as well as the paper, because names such as "E" occur in more than
        // one series.
        EXPECT_EQ(VRL_MainMenu::paperCode(QString::fromUtf8(c.series), QString::fromUtf8(c.paper)), c.code)
            << c.paper;
        QAction* primary = itemAt(bar.get(), { "Tools", "Resize Pages", c.series, c.paper });
        QAction* twin = itemAt(
            bar.get(), { "Tools", "Resize Pages", c.series, QString::fromUtf8(c.paper) + " (Scaling)" });
        // Ends the whole test, not just this case, before the tag of a missing item is read.
        ASSERT_TRUE(primary && twin) << c.paper;
        EXPECT_EQ(plat::MenuItemState::tag(primary), c.code);
        EXPECT_EQ(plat::MenuItemState::tag(twin), c.code);
        EXPECT_EQ(plat::MenuItemState::command(twin), QStringLiteral("resizePages"));
    }
    // A paper that exists, but in another series, gives 0, so 0 must never be used as a real code.
    EXPECT_EQ(VRL_MainMenu::paperCode(QStringLiteral("A Series"), QStringLiteral("Letter")), 0);
    EXPECT_TRUE(itemAt(bar.get(), { "Tools", "Resize Pages", "Other", "Resize to Crop Box" }));
    EXPECT_FALSE(itemAt(bar.get(), { "Tools", "Resize Pages", "Other", "Resize to Crop Box (Scaling)" }));
}

// One key combination runs one command: no shortcut is given to two items of
// the menu bar (an alternate twin counts as an item of its own).
TEST(MainMenu, NoShortcutIsGivenTwice)
{
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(nullptr));
    QHash<QString, QString> owner;
    int shortcuts = 0;
    // A std::function is used because the lambda calls itself through the captured variable, which
    // a lambda declared with auto could not do.
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        for (QAction* a : menu->actions()) {
            const QString here = path + QStringLiteral(" > ") + a->text();
            // An item that opens a submenu is only descended into; shortcuts set on the item
            // itself are not counted.
            if (a->menu()) {
                walk(a->menu(), here);
                continue;
            }
            for (const QKeySequence& keys : a->shortcuts()) {
                const QString text = keys.toString(QKeySequence::PortableText);
                ++shortcuts;
                EXPECT_FALSE(owner.contains(text))
                    << text.toStdString() << " is given to " << owner.value(text).toStdString() << " and to "
                    << here.toStdString();
                // The newest holder replaces the earlier one, so a third item with the same keys
                // is reported against the second.
                owner.insert(text, here);
            }
        }
    };
    for (QAction* top : bar->actions())
        if (top->menu())
            walk(top->menu(), top->text());
    EXPECT_GT(shortcuts, 40); // the walk reached the menus
}

// Every paper series of Tools > Resize Pages lists its papers in this order,
// each followed by its scaling twin.
TEST(MainMenu, ResizePagesListsEveryPaperOfEachSeries)
{
    const std::vector<std::pair<const char*, QStringList>> series = {
        { "A Series",
            { "4A0", "2A0", "1A0", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10",
                "Super A", "A3+", "A3+ (HP)" } },
        { "B Series", { "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "Super B" } },
        { "B Series - Japan",
            { "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "B11", "B12" } },
        { "PA Series", { "PA0", "PA1", "PA2", "PA3", "PA4", "PA5", "PA6", "PA7", "PA8", "PA9", "PA10" } },
        { "RA Series", { "RA0", "RA1", "RA2", "RA3", "RA4", "SRA0", "SRA1", "SRA2", "SRA3", "SRA4" } },
        { "North America",
            { "Letter", "Legal", "Junior Legal", "Tabloid/Ledger", "Government-Letter",
                "Tabloid/Ledger Extra", "Letter Extra", "Legal Extra" } },
        { "ANSI", { "A", "B", "C", "D", "E" } },
        { "Architectural", { "A", "B", "C", "D", "E", "E1", "E2", "E3" } },
        { "Other", { "DL", "DLE", "F4" } },
    };
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(nullptr));
    QMenu* resize = plat::MenuBuilder::findMenu(bar.get(), { "Tools", "Resize Pages" });
    ASSERT_TRUE(resize);
    QStringList seriesTitles;
    // Separators are not skipped at this level, so one between the series would add an entry and
    // fail the comparison.
    for (QAction* a : resize->actions())
        seriesTitles << a->text();
    QStringList expectedSeries;
    for (const auto& [title, papers] : series)
        expectedSeries << QString::fromUtf8(title);
    EXPECT_EQ(seriesTitles, expectedSeries);

    for (const auto& [title, papers] : series) {
        QMenu* menu = plat::MenuBuilder::findMenu(bar.get(), { "Tools", "Resize Pages", title });
        ASSERT_TRUE(menu) << title;
        QStringList listed;
        // Separators are skipped here, so their placement within a series is not checked.
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                listed << a->text();
        QStringList expected;
        for (const QString& paper : papers) {
            // For example, "A4" expects "A4" and then "A4 (Scaling)", so the 17 papers of the A
            // Series give 34 entries. A name already ending in parentheses simply gets the second
            // suffix: "A3+ (HP) (Scaling)".
            expected << paper << paper + QStringLiteral(" (Scaling)");
            EXPECT_GT(VRL_MainMenu::paperCode(QString::fromUtf8(title), paper), 0) << paper.toStdString();
        }
        // The crop box entry is no paper and has no twin, so it is added once at the end, making
        // seven entries for this series. The titles are C strings, hence qstrcmp: == would compare
        // pointers.
        if (qstrcmp(title, "Other") == 0)
            expected << QStringLiteral("Resize to Crop Box");
        EXPECT_EQ(listed, expected) << title;
    }
}
