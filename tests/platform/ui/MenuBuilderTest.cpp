/*
 * Builds a menu bar from a specification and checks the resulting actions: their texts with and
 * without a translator, tool tip, shortcut and command, the alternate items that replace their
 * twins while Option is held, and the way a triggered item reaches its handler. Items are looked
 * up by the title written in the specification, not by the text on screen, so the same lookups
 * work in every language.
 */
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/AlternateItems.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

using namespace plat;

namespace {

// Holds one example of each case the tests need. The two "Center" items differ only in their
// disambiguation, some items have a key that is their title with leading white space, "Paragraph"
// has no command, and "A4 (Scaling)" is the alternate of the item before it, with the same command
// and tag.
MenuSpec sampleBar()
{
    using I = MenuItemSpec;
    MenuSpec spec;
    spec.menus = {
        I::menu(QStringLiteral("Tools"),
            { I::menu(QStringLiteral("Align"),
                  { I::item(QStringLiteral("Left"), QStringLiteral("alignLeft")),
                      I::item(QStringLiteral("Center"), QStringLiteral("alignCenter"))
                          .withDisambiguation(QStringLiteral("noun")) }),
                I::menu(QStringLiteral("Resize Pages"),
                    { I::item(QStringLiteral("A4"), QStringLiteral("resizePages"), {}, 4),
                        I::item(QStringLiteral("A4 (Scaling)"), QStringLiteral("resizePages"), {}, 4)
                            .asAlternate(),
                        I::item(QStringLiteral("A5"), QStringLiteral("resizePages"), {}, 5) })
                    .withToolTip(QStringLiteral(
                        "Hold down the alt key to scale the page contents along to the new size.")) }),
        I::menu(QStringLiteral("Format"),
            { I::menu(QStringLiteral("Text"),
                { I::item(QStringLiteral("Center"), QStringLiteral("alignTextCenter"))
                        .withDisambiguation(QStringLiteral("verb")),
                    I::menu(QStringLiteral("Writing Direction"),
                        { I::item(QStringLiteral("Paragraph")),
                            I::item(
                                QStringLiteral("Default"), QStringLiteral("setBaseWritingDirection"), {}, 0)
                                .withKey(QStringLiteral("\tDefault")) }) }) }),
        I::menu(QStringLiteral("View"),
            { I::menu(QStringLiteral("Lists"),
                  { I::item(QStringLiteral("Show Lists"), QStringLiteral("toggleLists")),
                      I::item(QStringLiteral("Page List"), QStringLiteral("showPageList"))
                          .withKey(QStringLiteral("  Page List")) }),
                I::separatorItem(),
                I::item(QStringLiteral("Zoom In"), QStringLiteral("zoomIn"), QKeySequence::ZoomIn) }),
    };
    return spec;
}

// A failed lookup gives "<missing>" instead of a null access, so it appears as a readable mismatch
// in the comparison.
QString textOf(QMenuBar* bar, const QStringList& menuPath, const QString& item)
{
    QAction* a = MenuBuilder::findItem(MenuBuilder::findMenu(bar, menuPath), item);
    return a ? a->text() : QStringLiteral("<missing>");
}

} // namespace

TEST(MenuBuilder, LocalisesWhileBuildingWithTheFallbacksOfTheMenuTable)
{
    struct Case
    {
        QStringList path;
        QString item;
        // The text expected without a translator. It is the item's key where one is given, so
        // "Page List" is shown as "  Page List", and otherwise its title.
        QString untranslated;
        QString translated;
    };
    const QList<Case> cases {
        { { "Tools", "Align" }, "Center", "Center", "Centre (nom)" },
        { { "Format", "Text" }, "Center", "Center", "Centrer" },
        { { "Tools", "Align" }, "Left", "Left", "Gauche" },
        { { "View", "Lists" }, "Page List", "  Page List", "  Liste des pages" },
        { { "Format", "Text", "Writing Direction" }, "Default", "\tDefault", "\tDéfaut" },
        { { "Format", "Text", "Writing Direction" }, "Paragraph", "Paragraph", "Paragraph" },
        { { "View" }, "Zoom In", "Zoom In", "Zoom avant" },
    };
    // Each entry is the key, a bar and the disambiguation. The bar is there even without a
    // disambiguation, as in "Left|", because the translator below joins the two unconditionally.
    const QHash<QString, QString> french {
        { "Center|noun", "Centre (nom)" },
        { "Center|verb", "Centrer" },
        { "Left|", "Gauche" },
        { "  Page List|", "  Liste des pages" },
        { "\tDefault|", "\tDéfaut" },
        { "Zoom In|", "Zoom avant" },
        { "Tools|", "Outils" },
    };

    for (bool translate : { false, true }) {
        MenuBuilder builder;
        if (translate) {
            builder.setTranslator([&](const QString& table, const QString& key, const QString& dis) {
                EXPECT_EQ(table, QStringLiteral("MainMenu"));
                // A text without an entry comes back as its own key, which is why "Paragraph"
                // reads the same in both runs.
                return french.value(key + '|' + dis, key);
            });
        }
        // The bar has no parent widget, so the pointer owns it and deletes it at the end of each
        // pass.
        std::unique_ptr<QMenuBar> bar(builder.buildMenuBar(sampleBar()));
        for (const Case& c : cases) {
            SCOPED_TRACE((c.path.join('/') + '/' + c.item).toStdString());
            EXPECT_EQ(textOf(bar.get(), c.path, c.item), translate ? c.translated : c.untranslated);
        }
        // Found as "Tools" even in the pass where the menu shows "Outils".
        QAction* tools = MenuBuilder::findItem(bar.get(), QStringLiteral("Tools"));
        ASSERT_TRUE(tools);
        EXPECT_EQ(tools->text(), translate ? QStringLiteral("Outils") : QStringLiteral("Tools"));
        QAction* resize = MenuBuilder::findItem(
            MenuBuilder::findMenu(bar.get(), { "Tools" }), QStringLiteral("Resize Pages"));
        ASSERT_TRUE(resize);
        // The table has no entry for the tool tip, so the same text is expected in both passes.
        EXPECT_EQ(resize->toolTip(),
            QStringLiteral("Hold down the alt key to scale the page contents along to the new size."));
        QAction* zoom
            = MenuBuilder::findItem(MenuBuilder::findMenu(bar.get(), { "View" }), QStringLiteral("Zoom In"));
        EXPECT_EQ(zoom->shortcut(), QKeySequence(QKeySequence::ZoomIn));
        EXPECT_EQ(MenuItemState::command(zoom), QStringLiteral("zoomIn"));
    }
}

TEST(MenuBuilder, AlternateItemsShowWhileOptionIsHeld)
{
    ActionDispatcher dispatcher;
    MenuBuilder builder(QStringLiteral("MainMenu"), &dispatcher);
    std::unique_ptr<QMenuBar> bar(builder.buildMenuBar(sampleBar()));
    QMenu* papers = MenuBuilder::findMenu(bar.get(), { "Tools", "Resize Pages" });
    ASSERT_TRUE(papers);
    QAction* a4 = MenuBuilder::findItem(papers, QStringLiteral("A4"));
    QAction* a4s = MenuBuilder::findItem(papers, QStringLiteral("A4 (Scaling)"));
    QAction* a5 = MenuBuilder::findItem(papers, QStringLiteral("A5"));
    ASSERT_TRUE(a4 && a4s && a5);
    EXPECT_EQ(MenuItemState::tag(a4s), 4);

    // The signal is emitted by hand, so the menu prepares its items as it would on opening without
    // appearing on screen.
    emit papers->aboutToShow();
    EXPECT_TRUE(a4->isVisible());
    EXPECT_FALSE(a4s->isVisible());

    // Qt's Alt key plays the part of Option. Pressing it swaps A4 for its twin, while A5, which
    // has no alternate, stays visible.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(papers, &press);
    EXPECT_FALSE(a4->isVisible());
    EXPECT_TRUE(a4s->isVisible());
    EXPECT_TRUE(a5->isVisible());
    // The release event already carries no modifier, and the menu goes back to the plain items.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(papers, &release);
    EXPECT_TRUE(a4->isVisible());
    EXPECT_FALSE(a4s->isVisible());

    // Opening the menu with Option already down shows the twins at once.
    {
        // Simulates the held key for this block only, with no key event sent, so the menu has to
        // ask for the modifier state when it opens.
        ModifierKeys::ScopedOverride option(ModifierKeys::Option);
        emit papers->aboutToShow();
        EXPECT_TRUE(a4s->isVisible());
    }
    // Closing the menu hides the twins again, so they do not linger until the next opening.
    emit papers->aboutToHide();
    EXPECT_FALSE(a4s->isVisible());

    // The twin sends its own command and tag through the dispatcher.
    QObject target;
    // No item in the sample has the tag -1, so the value would remain if the handler never ran.
    int seenTag = -1;
    // The handler receives the triggering action as its sender and reads the tag from it. That is
    // how one command serves several paper sizes.
    ResponderChain::registerHandler(&target, QStringLiteral("resizePages"),
        [&](QObject* sender) { seenTag = MenuItemState::tag(qobject_cast<QAction*>(sender)); });
    ResponderChain::setApplicationDelegate(&target);
    a4s->trigger();
    // The delegate is set for the whole application while target is local to this test, so it has
    // to be cleared before target goes out of scope.
    ResponderChain::setApplicationDelegate(nullptr);
    EXPECT_EQ(seenTag, 4);
}
