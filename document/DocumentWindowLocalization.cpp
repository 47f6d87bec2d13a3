// The document window in the user's language: the toolbar's labels and tool tips,
// the ribbons' tool tips and the ribbon menus' titles.
#include "document/DocumentWindow.h"

#include "document/DocumentStrings.h"
#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/SegmentedControl.h"

#include <QLabel>
#include <QMenu>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentWindowParts::kEnglishLabel;

// Tool tips come from their own "ToolTips" table, while labels and menu titles below are looked up
// in the default one.
QString toolTip(const char* s)
{
    return plat::tr(QStringLiteral("ToolTips"), s);
}

} // namespace

// English text serves as the lookup key throughout. Toolbar labels take it from a property that
// stays English, but the display box and most ribbon menus are translated from the text they
// currently show, so that text must still be English when this runs. The toolbar, display box and
// annotation controls must already exist.
void DocumentWindowController::localize()
{
    // Toolbar items by their English labels, with the tool tips of their segments.
    struct Item
    {
        const char* label;
        QList<const char*> tips;
    };
    // An empty list leaves the item's segments without tips from here; "Page" gets its tips
    // further down, because they depend on its number of segments.
    const Item items[] = {
        { "Print", {} },
        { "Display Box", {} },
        { "View Mode", { "Text", "Annotate", "Crop & Shift" } },
        { "Markup", { "Highlight", "Underline", "Strikethrough" } },
        { "View", { "Toggle Left Side Lists", "Toggle Right Side Lists", "Toggle Light Table Mode" } },
        { "History", { "Go Backward In Browsing History", "Go Forward In Browsing History" } },
        { "Page", {} },
        { "Zoom", { "Zoom Out", "Zoom Actual", "Zoom In" } },
        { "Scale", {} },
    };
    // The search covers all descendants, so widgets that carry no English label are passed over.
    for (QWidget* w : m_toolbar->findChildren<QWidget*>()) {
        const QString english = w->property(kEnglishLabel).toString();
        if (english.isEmpty())
            continue;
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("toolbarItemLabel")))
            label->setText(plat::tr(plat::kDefaultStringsTable, english));
        auto* control = w->findChild<plat::SegmentedControl*>();
        if (!control)
            continue;
        QList<const char*> tips;
        for (const Item& item : items)
            if (english == QLatin1String(item.label))
                tips = item.tips;
        if (english == QLatin1String("Page")) {
            tips = control->segmentCount() == 2
                ? QList<const char*> { "Go To Previous Page", "Go To Next Page" }
                : QList<const char*> { "Go To First Page", "Go To Previous Page", "Go To Next Page",
                      "Go To Last Page" };
        }
        // The shorter of the two lists sets the limit: with three tips and two segments, only
        // segments 0 and 1 are set.
        for (int i = 0; i < tips.size() && i < control->segmentCount(); ++i)
            control->setToolTip(toolTip(tips.at(i)), i);
    }
    for (int i = 0; i < m_displayBox->count(); ++i)
        m_displayBox->setItemText(i, plat::tr(plat::kDefaultStringsTable, m_displayBox->itemText(i)));

    const auto tips = [](plat::SegmentedControl* c, QList<const char*> keys) {
        for (int i = 0; i < keys.size() && i < c->segmentCount(); ++i)
            c->setToolTip(toolTip(keys.at(i)), i);
    };
    tips(m_activeList, { "Page List", "Thumbnails", "Search" });
    tips(m_dynamicAnnotations,
        { "Geometric Annotation", "Text Box Annotation", "Note Annotation", "Link Annotation" });
    tips(m_annotationProperties,
        { "Color Menu", "Line Styles Menu", "Show Font Panel", "Show Annotations List" });

    // Ribbon menus: each English title finds the first item still bearing
    // it, so that a title used twice is found twice.
    for (QMenu* menu : m_ribbonMenus) {
        // This menu is matched by position, not by title, so the order of its actions must agree
        // with the list; actions after the seventh keep their text.
        if (menu->objectName() == QLatin1String("noteAnnotationsMenu")) {
            static const char* const notes[]
                = { "Comment", "Key", "Note", "Help", "New Paragraph", "Paragraph", "Insert" };
            for (int i = 0; i < menu->actions().size() && i < 7; ++i)
                menu->actions().at(i)->setText(text(notes[i]));
            continue;
        }
        // Translated actions leave this copy, so one whose translation equals an English title is
        // not matched a second time.
        QList<QAction*> pending = menu->actions();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString english = a->text();
            // This title is stored under a different key: the action is found by the title it
            // shows and translated by the key.
            const QString key = english == QLatin1String("Text Annotation (Dynamic)")
                ? QStringLiteral("Free Text Annotation (Dynamic)")
                : english;
            for (QAction* candidate : pending) {
                if (candidate->text() == english) {
                    candidate->setText(plat::tr(plat::kDefaultStringsTable, key));
                    pending.removeOne(candidate);
                    // Leaving at once also matters because the removal has just changed the list
                    // being looped over.
                    break;
                }
            }
        }
    }
    if (QMenu* widths = m_annotationProperties->menu(1)) {
        // Entries line up with the menu's actions by index, separators included. A null entry, as
        // at 8 and 11, leaves its action untouched, while an empty string clears the tool tip that
        // was set.
        static const char* const wtips[] = { "", "1 point", "2 points", "3 points", "4 points", "5 points",
            "10 points", "15 points", nullptr, "Dotted Lines", "Dashed Lines", nullptr, "Single-Headed Arrow",
            "Double-Headed Arrow" };
        const QList<QAction*> actions = widths->actions();
        for (int i = 0; i < actions.size() && i < 14; ++i)
            if (wtips[i])
                actions.at(i)->setToolTip(*wtips[i] ? toolTip(wtips[i]) : QString());
    }
}
