/*
 * Describes the whole menu bar as data, builds it in English and then translates it in place.
 * menuSpec() holds titles, commands, shortcuts and tags, buildMenuBar() makes a QMenuBar of them,
 * and localizeMenuBarMenus() goes through the finished bar with walkList(), finding entries by
 * English title or by position, so it has to run after the building. The paper table in
 * paperSeries() feeds the Resize Pages submenu, its translation and paperCode(), which keeps the
 * three in step. The translated texts come from lookup().
 */
#include "app/MainMenu.h"

#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>

using plat::MenuItemSpec;
using plat::MenuSpec;

namespace VRL_MainMenu {

namespace {

// Names the translation table for the spec and for the builder. lookup() spells the same text out
// as its translation context, so a new name has to be entered in both places.
const QString kTable = QStringLiteral("MainMenu");

// ---------------------------------------------------------------------------
// Paper presets of the Resize Pages submenu: series, papers, paper codes.

struct Paper
{
    // Menu title, translation key and the name paperCode() compares with, all in one. Changing the
    // text here loses its existing translations and makes paperCode() return 0 for the old name.
    const char* title;
    // Travels as the tag of the menu item, which is how the one command resizePages can tell the
    // papers apart. No paper may have the code 0, because paperCode() returns that for a name it
    // does not find.
    int code;
};

// One submenu of Resize Pages. The series title has to be unique, since the paper names are not:
// "B5" is 2005 in "B Series" and 3005 in "B Series - Japan", and only the series tells them apart.
struct Series
{
    const char* title;
    // Shown in this order. A title may stand only once within a list, because
    // localizeResizePagesSubmenu() finds the items of a submenu by their titles.
    QList<Paper> papers;
};

// The codes do not follow the series everywhere: 8000 to 8002 belong to "Other", 8003 to 8012 to
// "RA Series", and 8013 and 8014 to the last two papers of "A Series". A new paper therefore needs
// a number that is free in the whole table, not simply the next one after its neighbour.
const QList<Series>& paperSeries()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and callers can loop over the series and papers without copying them.
    static const QList<Series> series = {
        { "A Series",
            // 1A0 is another name of A0's size.
            { { "4A0", 1000 }, { "2A0", 1001 }, { "1A0", 1002 }, { "A0", 1002 }, { "A1", 1003 },
                { "A2", 1004 }, { "A3", 1005 }, { "A4", 1006 }, { "A5", 1007 }, { "A6", 1008 },
                { "A7", 1009 }, { "A8", 1010 }, { "A9", 1011 }, { "A10", 1012 }, { "Super A", 1013 },
                { "A3+", 8013 }, { "A3+ (HP)", 8014 } } },
        { "B Series",
            { { "B0", 2000 }, { "B1", 2001 }, { "B2", 2002 }, { "B3", 2003 }, { "B4", 2004 }, { "B5", 2005 },
                { "B6", 2006 }, { "B7", 2007 }, { "B8", 2008 }, { "B9", 2009 }, { "B10", 2010 },
                { "Super B", 2011 } } },
        { "B Series - Japan",
            { { "B0", 3000 }, { "B1", 3001 }, { "B2", 3002 }, { "B3", 3003 }, { "B4", 3004 }, { "B5", 3005 },
                { "B6", 3006 }, { "B7", 3007 }, { "B8", 3008 }, { "B9", 3009 }, { "B10", 3010 },
                { "B11", 3011 }, { "B12", 3012 } } },
        { "PA Series",
            { { "PA0", 7000 }, { "PA1", 7001 }, { "PA2", 7002 }, { "PA3", 7003 }, { "PA4", 7004 },
                { "PA5", 7005 }, { "PA6", 7006 }, { "PA7", 7007 }, { "PA8", 7008 }, { "PA9", 7009 },
                { "PA10", 7010 } } },
        { "RA Series",
            { { "RA0", 8003 }, { "RA1", 8004 }, { "RA2", 8005 }, { "RA3", 8006 }, { "RA4", 8007 },
                { "SRA0", 8008 }, { "SRA1", 8009 }, { "SRA2", 8010 }, { "SRA3", 8011 }, { "SRA4", 8012 } } },
        { "North America",
            { { "Letter", 4000 }, { "Legal", 4001 }, { "Junior Legal", 4002 }, { "Tabloid/Ledger", 4003 },
                { "Government-Letter", 4004 }, { "Tabloid/Ledger Extra", 4005 }, { "Letter Extra", 4006 },
                { "Legal Extra", 4007 } } },
        { "ANSI", { { "A", 5000 }, { "B", 5001 }, { "C", 5002 }, { "D", 5003 }, { "E", 5004 } } },
        { "Architectural",
            { { "A", 6000 }, { "B", 6001 }, { "C", 6002 }, { "D", 6003 }, { "E", 6004 }, { "E1", 6005 },
                { "E2", 6006 }, { "E3", 6007 } } },
        { "Other", { { "DL", 8000 }, { "DLE", 8001 }, { "F4", 8002 } } },
    };
    return series;
}

// Belongs to the title and to the translation key of a scaling item. resizePagesMenu() appends it
// when building and localizeResizePagesSubmenu() when searching, so "A4" becomes "A4 (Scaling)" in
// both, leading space included.
const char* const kScalingSuffix = " (Scaling)";

// ---------------------------------------------------------------------------
// Building

MenuItemSpec item(
    const QString& title, const QString& command = {}, const QKeySequence& shortcut = {}, int tag = 0)
{
    // With the default arguments a title alone is enough. Such an item has no command, and
    // buildMenuBar() then treats it as a heading and disables it, so an item that can be chosen
    // has to be given its command here.
    return MenuItemSpec::item(title, command, shortcut, tag);
}

// Takes the items by value and moves them on. Calls can be nested to any depth, since the inner
// menus are complete before the outer one receives them.
MenuItemSpec menu(const QString& title, QList<MenuItemSpec> items)
{
    return MenuItemSpec::menu(title, std::move(items));
}

// A separator is an action of the finished menu and takes up a position there. Adding one in front
// of an item that walkList() finds by position moves that item down by one, and its number has to
// follow.
MenuItemSpec separator()
{
    return MenuItemSpec::separatorItem();
}

// For fixed shortcuts in Qt's notation. The texts are plain ASCII, so Latin-1 is enough here,
// unlike for the titles, which contain characters such as "…". In "Ctrl+Shift++" the last plus is
// the key itself.
QKeySequence keys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

// Makes a submenu of each series and a pair of items of each paper: "A4" with tag 1006, followed
// directly by its alternate "A4 (Scaling)" with the same command and the same tag. The tag alone
// thus does not say whether the page contents are to be scaled; the two items differ only in their
// title and the alternate mark.
MenuItemSpec resizePagesMenu()
{
    QList<MenuItemSpec> seriesMenus;
    for (const Series& s : paperSeries()) {
        QList<MenuItemSpec> papers;
        for (const Paper& p : s.papers) {
            const QString title = QString::fromUtf8(p.title);
            papers << item(title, QStringLiteral("resizePages"), {}, p.code);
            papers << item(title + QLatin1String(kScalingSuffix), QStringLiteral("resizePages"), {}, p.code)
                          .asAlternate();
        }
        // The crop box item depends on the series title "Other", compared byte by byte. If that
        // series were renamed in the table, the item would vanish from the menu without any error.
        // It has a command of its own and no paper code, so it is not part of the table and needs
        // its own lookup in localizeResizePagesSubmenu().
        if (qstrcmp(s.title, "Other") == 0) {
            papers << separator();
            papers << item(QStringLiteral("Resize to Crop Box"), QStringLiteral("resizePagesToCropBox"));
        }
        seriesMenus << menu(QString::fromUtf8(s.title), papers);
    }
    MenuItemSpec m = menu(QStringLiteral("Resize Pages"), seriesMenus);
    // Set on the item that opens the submenu. walk() later replaces it with a translation that it
    // looks up under this same English sentence, so new wording has to be entered in both places.
    m.withToolTip(QStringLiteral("Hold down the alt key to scale the page contents along to the new size."));
    return m;
}

// Has a counterpart in localizeDynamicAnnotationsSubmenu(), which lists the same titles again: an
// item added or renamed here keeps its English text until it is changed there too. All items of
// Add Note send addNote and all items of Add Link send addLink, and the tag tells which one was
// chosen: 2 is "Note" in the first menu and "To Remote PDF Page" in the second. When items change
// places, each has to keep its tag.
MenuItemSpec dynamicAnnotationsMenu()
{
    return menu(QStringLiteral("Dynamic Annotations"),
        { menu(QStringLiteral("Mark Up"),
              { item(QStringLiteral("Highlight Text"), QStringLiteral("addHighlightMarkup")),
                  item(QStringLiteral("Underline Text"), QStringLiteral("addUnderlineMarkup")),
                  item(QStringLiteral("Strike Through Text"), QStringLiteral("addStrikeThroughMarkup")) }),
            menu(QStringLiteral("Add Note"),
                { item(QStringLiteral("Comment"), QStringLiteral("addNote"), {}, 0),
                    item(QStringLiteral("Key"), QStringLiteral("addNote"), {}, 1),
                    item(QStringLiteral("Note"), QStringLiteral("addNote"), {}, 2),
                    item(QStringLiteral("Help"), QStringLiteral("addNote"), {}, 3),
                    item(QStringLiteral("New Paragraph"), QStringLiteral("addNote"), {}, 4),
                    item(QStringLiteral("Paragraph"), QStringLiteral("addNote"), {}, 5),
                    item(QStringLiteral("Insert"), QStringLiteral("addNote"), {}, 6) }),
            menu(QStringLiteral("Add Link"),
                { item(QStringLiteral("Default"), QStringLiteral("addLink"), {}, 0),
                    item(QStringLiteral("To Local PDF Page"), QStringLiteral("addLink"), {}, 1),
                    item(QStringLiteral("To Remote PDF Page"), QStringLiteral("addLink"), {}, 2),
                    item(QStringLiteral("To Web Address"), QStringLiteral("addLink"), {}, 3),
                    item(QStringLiteral("To Email Address"), QStringLiteral("addLink"), {}, 4),
                    item(QStringLiteral("To File"), QStringLiteral("addLink"), {}, 5) }),
            menu(QStringLiteral("Add Shape"),
                { item(QStringLiteral("Line"), QStringLiteral("addLineAnnotation")),
                    item(QStringLiteral("Rectangle"), QStringLiteral("addSquareAnnotation")),
                    item(QStringLiteral("Circle"), QStringLiteral("addCircleAnnotation")),
                    item(QStringLiteral("Stamp"), QStringLiteral("addStampAnnotation")) }),
            item(QStringLiteral("Add Free Text"), QStringLiteral("addFreeTextAnnotation")),
            menu(QStringLiteral("Forms"),
                { item(QStringLiteral("Add Text Field"), QStringLiteral("addTextField")),
                    item(QStringLiteral("Add Check Box"), QStringLiteral("addCheckBox")),
                    item(QStringLiteral("Add Radio Button"), QStringLiteral("addRadioButton")),
                    item(QStringLiteral("Add Push Button"), QStringLiteral("addPushButton")),
                    item(QStringLiteral("Add Choice Widget"), QStringLiteral("addChoiceWidget")) }),
            separator(),
            item(QStringLiteral("Clear All Form Fields"), QStringLiteral("clearAllFormFields")) });
}

// ---------------------------------------------------------------------------
// The localisation walk: the complete list of menu-bar titles the program
// localises, menu by menu.

struct Loc
{
    // Has to agree with the title in menuSpec(). If no item is found by it, walk() passes over the
    // entry and reports nothing.
    QString title; // English title the entry is found by (unless by position)
    QString key; // the table key; empty: the title
    // Needed where the key is not fit to be shown. Without it an untranslated "Center (noun)"
    // would appear in the menu together with its remark in brackets.
    QString fallback; // the lookup's default value; empty: the key itself
    // With -1 the title decides. From 0 on, the number is an index into the menu's actions,
    // separators included, and the title is not looked at.
    int position = -1;
    // Looked for in the submenu of this entry only, so equal titles under different parents do not
    // get mixed up, such as "Use Default" under Kern, Ligature and Baseline.
    QList<Loc> children;
    // Hands the submenu to a function of its own. walk() tests this mark before it looks at the
    // children, so children given to a marked entry would not be visited.
    enum class Special { None, DynamicAnnotations, ResizePages } special = Special::None;
};

// The usual entry: its title is what it is found by, its key and its fallback at once. This helper
// and the three after it fill Loc by the order of its members, so a member inserted between them
// would shift the values; a new one with a default belongs at the end.
Loc L(const char* title, QList<Loc> children = {})
{
    return Loc { QString::fromUtf8(title), {}, {}, -1, std::move(children) };
}

// A disambiguated key whose default is the plain English title.
Loc D(const char* title, const char* key, QList<Loc> children = {})
{
    // Serves titles that are equal in English but may differ in other languages. "Center" has the
    // key "Center (noun)" under Align and "Center (verb)" under Text, so a table can hold two
    // words for it; without a translation both are shown as "Center".
    return Loc { QString::fromUtf8(title), QString::fromUtf8(key), QString::fromUtf8(title), -1,
        std::move(children) };
}

// Found by title, localised from another key (default: that key).
Loc K(const char* title, const char* key)
{
    // The empty fallback makes the key the text that is shown. "Page List" is found under that
    // title and, when there is no translation, is set to "  Page List", whose two leading spaces
    // indent it below "Show Lists". The English bar thus changes here too, even though nothing is
    // translated.
    return Loc { QString::fromUtf8(title), QString::fromUtf8(key), {}, -1, {} };
}

// Found by position.
Loc P(int position, const char* key)
{
    // For titles that occur twice in one menu, where a search by title could not tell the two
    // items apart. The title stays empty, and the key serves as fallback as well.
    return Loc { {}, QString::fromUtf8(key), {}, position, {} };
}

// Follows the nesting of menuSpec(). An item that is in the spec but not in this list keeps its
// English text, so a new title has to be entered here as well. The reverse does no harm:
// "Services" and "Hide Others" have no item in menuSpec(), and walk() passes over them.
const QList<Loc>& walkList()
{
    // The list is made once by a lambda that is called on the spot. Two of its entries need their
    // special mark set after L() has returned them, which a plain initialiser list could not do.
    static const QList<Loc> list = [] {
        // Gets no children here; its titles stand in localizeDynamicAnnotationsSubmenu(), so that
        // function can translate the submenu without this list.
        Loc dynamicAnnotations = L("Dynamic Annotations");
        dynamicAnnotations.special = Loc::Special::DynamicAnnotations;
        // Gets no children either: the titles are taken from paperSeries(), so a paper added there
        // is looked up for translation without any change to this list.
        Loc resizePages = L("Resize Pages");
        resizePages.special = Loc::Special::ResizePages;
        // The positions under "Writing Direction" jump from 3 to 5, because 4 is the separator
        // between the paragraph and the selection items. In the Zoom menu of "View", 2 and 3 are
        // the two "Zoom In" items, the second being the alternate. Whoever adds, removes or moves
        // anything in these two menus of menuSpec() has to count these numbers again, or the texts
        // land on the wrong items.
        return QList<Loc> {
            L("PDF Varnel",
                { L("About PDF Varnel"), L("Preferences…"), L("Check For Updates…"), L("Services"),
                    L("Hide PDF Varnel"), L("Hide Others"), L("Show All"), L("Quit PDF Varnel") }),
            L("File",
                { L("New"), L("Open…"), L("Open Recent"), L("Close"), L("Save"), L("Save As…"),
                    L("Revert to Saved"),
                    L("Import",
                        { L("Insert Document…"), L("Interleave PDF Documents…"), L("Overlay PDF Document…"),
                            L("Merge Annotations from PDF Documents…"), L("Import Form Data From CSV…"),
                            L("Import from Scanner…") }),
                    L("Export",
                        { L("Explode…"), L("Explode by Outlines…"), L("Split Into Even/Odd Pages…"),
                            L("Explode Into Bitmap Files…"), L("Text…"), L("Speech…"), L("Form Data To CSV…"),
                            L("Selected Pages…") }),
                    L("Document Info…"), L("Page Setup…"), L("Print…") }),
            L("Edit",
                { L("Undo"), L("Redo"), L("Cut"), L("Copy"), L("Paste"), L("Paste and Match Style"),
                    L("Delete"), L("Duplicate"), L("Select All"), L("Deselect All"),
                    L("Find",
                        { L("Find…"), L("Find Next"), L("Find Previous"), L("Use Selection for Find"),
                            L("Jump to Selection") }),
                    L("Spelling and Grammar",
                        { L("Show Spelling and Grammar"), L("Check Document Now"),
                            L("Check Spelling While Typing"), L("Check Grammar With Spelling"),
                            L("Correct Spelling Automatically") }),
                    L("Substitutions",
                        { L("Show Substitutions"), L("Smart Copy/Paste"), L("Smart Quotes"),
                            L("Smart Dashes"), L("Smart Links"), L("Text Replacement") }),
                    L("Transformations", { L("Make Upper Case"), L("Make Lower Case"), L("Capitalize") }),
                    L("Speech", { L("Start Speaking"), L("Stop Speaking") }), L("Cancel") }),
            L("Tools",
                { L("Work Mode",
                      { L("Text Mode"), L("Annotate Mode"), L("Crop and Shift Mode"),
                          L("Deactivate Links") }),
                    L("Rendering",
                        { L("Mirror Page Content"), L("Show Trim and Fold Marks"), L("Show Bleed Marks"),
                            L("Show Registration Marks"), L("Show Color Bar"), L("Show Grayscale Bar") }),
                    L("Outline and Link Automation",
                        { L("Create Outlines from Table of Contents…"), L("Create Outlines from Links…"),
                            L("Link Table of Contents Entries to Target Pages…"),
                            L("Link Index Table Entries to Target Pages…"),
                            L("Link Cross-Document References to Target Pages…"),
                            L("Link Cross-Document References to Web Addresses…") }),
                    dynamicAnnotations,
                    L("Static Annotations",
                        { L("Add Text Box"), L("Add Oval"), L("Add Rectangle"), L("Add Polygon"),
                            L("Add Line"), L("Add Arrow"), L("Add Polyline"), L("Add Sketch") }),
                    resizePages, L("Page Labels…"), L("Watermarks…"), L("OCR…"),
                    L("Rotate", { L("Rotate Left"), L("Rotate Right"), L("Deskew") }),
                    L("Align",
                        { L("Left"), D("Center", "Center (noun)"), L("Right"), L("Top"), L("Middle"),
                            L("Bottom"), L("Center on Page") }),
                    L("Distribute",
                        { L("Horizontal Space"), L("Vertical Space"), L("Horizontal Centers"),
                            L("Vertical Centers") }),
                    L("Layers",
                        { L("Bring Forward"), L("Bring to Front"), L("Send Backward"), L("Send to Back") }),
                    L("Grid", { L("Show Grid"), L("Snap to Grid"), L("Edit Grid…") }),
                    L("Create Book/Magazine…"), L("Imposition Templates…") }),
            L("Format",
                { L("Font",
                      { L("Show Fonts"), L("Bold"), L("Italic"), L("Underline"), L("Bigger"), L("Smaller"),
                          L("Kern",
                              { L("Use Default"), D("Use None", "Use None (Kern)"), L("Tighten"),
                                  L("Loosen") }),
                          L("Ligature",
                              { L("Use Default"), D("Use None", "Use None (Ligature)"), L("Use All") }),
                          L("Baseline",
                              { L("Use Default"), L("Superscript"), L("Subscript"), L("Raise"), L("Lower") }),
                          L("Show Colors"), L("Copy Style"), L("Paste Style") }),
                    L("Text",
                        { L("Align Left"), D("Center", "Center (verb)"), L("Justify"), L("Align Right"),
                            L("Writing Direction",
                                { P(0, "Paragraph"), P(1, "\tDefault"), P(2, "\tLeft to Right"),
                                    P(3, "\tRight to Left"), P(5, "Selection"), P(6, "\tDefault"),
                                    P(7, "\tLeft to Right"), P(8, "\tRight to Left") }),
                            L("Show Ruler"), L("Copy Ruler"), L("Paste Ruler") }) }),
            L("View",
                { D("Zoom", "Zoom (View)",
                      { L("Fit Width"), L("Actual Size"), P(2, "Zoom In"), P(3, "Zoom In"), L("Zoom Out") }),
                    L("Active Display Box",
                        { L("Media Box"), L("Crop Box"), L("Bleed Box"), L("Trim Box"), L("Art Box") }),
                    L("Presentation",
                        { L("Single Sheets"), L("Facing Sheets"), L("Continuous"), L("Book Mode"),
                            L("Show Sheet Breaks") }),
                    L("Overlays",
                        { L("Show Crop Box Bounds"), L("Show Bleed Box Bounds"), L("Show Trim Box Bounds"),
                            L("Show Art Box Bounds"), L("Show All Display Box Bounds"),
                            L("Hide All Display Box Bounds"), L("Show Annotation Order") }),
                    L("Split", { L("Split Horizontal"), L("Split Vertical"), L("Don't Split") }),
                    L("Lists",
                        { L("Show Lists"), K("Page List", "  Page List"), K("Thumbnails", "  Thumbnails"),
                            K("Search", "  Search"), L("Show Outlines") }),
                    L("Show Toolbar"), L("Customize Toolbar…"), L("Hide Status Bar"),
                    L("Enter Full Screen") }),
            L("Navigation",
                { L("Next Page"), L("Previous Page"), L("Go to Page…"), L("First Page"), L("Last Page"),
                    L("Back"), L("Forward") }),
            L("Bookmarks", { L("Add Bookmark…"), L("Edit Bookmarks…") }),
            L("Window", { L("Minimize"), D("Zoom", "Zoom (Window)"), L("Bring All to Front") }),
            L("Help",
                { L("PDF Varnel Help"), L("Tutorial Clips"), L("Ostrelle Website"), L("Send Feedback"),
                    L("Show Welcome Screen") }),
        };
    }();
    return list;
}

// Gives the key for entries of all four kinds: "Zoom (View)" for one made by D(), "  Search" for
// one made by K(), and plain "Save" for one made by L(), which has no key of its own.
QString keyOf(const Loc& loc)
{
    return loc.key.isEmpty() ? loc.title : loc.key;
}

// Returns null when there is no menu, when the position lies beyond the end or when the search by
// title has no result. walk() treats these cases alike and goes on to the next entry.
QAction* findEntry(const QMenu* menu, const Loc& loc)
{
    if (!menu)
        return nullptr;
    // actions() contains the separators too, which is why the positions in walkList() count them.
    // The bound is tested, so in a menu of 4 actions position 5 gives null and not a read past the
    // end.
    if (loc.position >= 0) {
        const QList<QAction*> actions = menu->actions();
        return loc.position < actions.size() ? actions.at(loc.position) : nullptr;
    }
    return plat::MenuBuilder::findItem(menu, loc.title);
}

// Translates one level of a menu and calls itself for the submenus. A null menu is allowed:
// findEntry() then finds nothing for any entry and the loop changes nothing. This is why
// action->menu() can be passed on below without a test.
void walk(QMenu* menu, const QList<Loc>& entries, const Translator& tr)
{
    for (const Loc& loc : entries) {
        QAction* action = findEntry(menu, loc);
        // A separator that a title search comes up with is passed over as well. For an entry with
        // a position the position alone decides, so it has to point at a real item: 4 under
        // "Writing Direction" would put the text on the separator.
        if (!action || (action->isSeparator() && loc.position < 0))
            continue;
        // The text changes only after the item has been found. The submenu is then reached through
        // the action and not through its title, so a parent that is already translated does not
        // hinder the search for its children.
        action->setText(lookup(keyOf(loc), loc.fallback, tr));
        if (loc.special == Loc::Special::DynamicAnnotations)
            localizeDynamicAnnotationsSubmenu(action->menu(), tr);
        else if (loc.special == Loc::Special::ResizePages) {
            // A tooltip that was set explicitly does not follow the item's text, so it needs a
            // lookup of its own. The empty default makes the English sentence the fallback.
            action->setToolTip(lookup(
                QStringLiteral("Hold down the alt key to scale the page contents along to the new size."), {},
                tr));
            localizeResizePagesSubmenu(action->menu(), tr);
        } else if (!loc.children.isEmpty())
            walk(action->menu(), loc.children, tr);
    }
}

} // namespace

// Returns a new description on each call. Commands are given as names, and the tag separates items
// that share one: the items of Find that send performFindPanelAction have 1, 2, 3 and 7, and
// setDisplayBox has 0 to 4. toggleDisplayBoxBounds numbers the boxes in the same way, from 1 for
// the Crop Box to 4 for the Art Box, and has no item for the Media Box, so a change to one set of
// numbers concerns the other too.
MenuSpec menuSpec()
{
    // Titles are more than labels here, because the translation finds its items by them. One that
    // is changed in this function has to be changed in walkList() too, down to the "…" at its end;
    // otherwise the item stays English.
    MenuSpec spec;
    spec.table = kTable;
    // Shortcuts come in two kinds: standard keys such as QKeySequence::Save take the binding of
    // the desktop platform, while keys() fixes one. Qt regards a sequence shared by two enabled
    // actions of a window as ambiguous and triggers neither, so a new shortcut has to be checked
    // against both kinds. "Zoom In" stands twice with the same command; its alternate takes
    // "Ctrl+=", which on a US keyboard is the plus key without Shift.
    spec.menus = {
        menu(QStringLiteral("PDF Varnel"),
            { item(QStringLiteral("About PDF Varnel"), QStringLiteral("showAboutPanel")), separator(),
                item(QStringLiteral("Preferences…"), QStringLiteral("showAppPreferencesPanel"),
                    keys("Ctrl+,")),
                item(QStringLiteral("Check For Updates…"), QStringLiteral("checkForUpdates")), separator(),
                item(QStringLiteral("Quit PDF Varnel"), QStringLiteral("terminate"), QKeySequence::Quit) }),
        menu(QStringLiteral("File"),
            { item(QStringLiteral("New"), QStringLiteral("newDocument"), QKeySequence::New),
                item(QStringLiteral("Open…"), QStringLiteral("openDocument"), QKeySequence::Open),
                menu(QStringLiteral("Open Recent"),
                    { item(QStringLiteral("Clear Menu"), QStringLiteral("clearRecentDocuments")) }),
                separator(), item(QStringLiteral("Close"), QStringLiteral("performClose"), keys("Ctrl+W")),
                item(QStringLiteral("Save"), QStringLiteral("saveDocument"), QKeySequence::Save),
                item(QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs"), keys("Ctrl+Shift+S")),
                item(QStringLiteral("Revert to Saved"), QStringLiteral("revertDocumentToSaved")), separator(),
                menu(QStringLiteral("Import"),
                    { item(QStringLiteral("Insert Document…"), QStringLiteral("insertDocument"),
                          keys("Ctrl+Alt+I")),
                        item(QStringLiteral("Interleave PDF Documents…"),
                            QStringLiteral("interleaveDocuments")),
                        item(QStringLiteral("Overlay PDF Document…"), QStringLiteral("overlayDocument")),
                        item(QStringLiteral("Merge Annotations from PDF Documents…"),
                            QStringLiteral("mergeAnnotations")),
                        item(QStringLiteral("Import Form Data From CSV…"), QStringLiteral("importFormData")),
                        separator(),
                        item(QStringLiteral("Import from Scanner…"), QStringLiteral("importFromScanner")) }),
                menu(QStringLiteral("Export"),
                    { item(QStringLiteral("Explode…"), QStringLiteral("explode")),
                        item(QStringLiteral("Explode by Outlines…"), QStringLiteral("explodeByOutlines")),
                        item(QStringLiteral("Split Into Even/Odd Pages…"),
                            QStringLiteral("splitIntoEvenOddPages")),
                        item(QStringLiteral("Explode Into Bitmap Files…"),
                            QStringLiteral("explodeIntoBitmaps")),
                        separator(), item(QStringLiteral("Text…"), QStringLiteral("exportText")),
                        item(QStringLiteral("Speech…"), QStringLiteral("exportSpeech")),
                        item(QStringLiteral("Form Data To CSV…"), QStringLiteral("exportFormData")),
                        item(QStringLiteral("Selected Pages…"), QStringLiteral("exportSelectedPages")) }),
                separator(),
                item(QStringLiteral("Document Info…"), QStringLiteral("showDocumentInfo"), keys("Ctrl+I")),
                separator(),
                item(QStringLiteral("Page Setup…"), QStringLiteral("runPageLayout"), keys("Ctrl+Shift+P")),
                item(QStringLiteral("Print…"), QStringLiteral("printDocument"), QKeySequence::Print) }),
        menu(QStringLiteral("Edit"),
            { item(QStringLiteral("Undo"), QStringLiteral("undo"), QKeySequence::Undo),
                item(QStringLiteral("Redo"), QStringLiteral("redo"), keys("Ctrl+Shift+Z")), separator(),
                item(QStringLiteral("Cut"), QStringLiteral("cut"), QKeySequence::Cut),
                item(QStringLiteral("Copy"), QStringLiteral("copy"), QKeySequence::Copy),
                item(QStringLiteral("Paste"), QStringLiteral("paste"), QKeySequence::Paste),
                item(QStringLiteral("Paste and Match Style"), QStringLiteral("pasteAsPlainText"),
                    keys("Ctrl+Alt+Shift+V")),
                item(QStringLiteral("Delete"), QStringLiteral("delete")),
                item(QStringLiteral("Duplicate"), QStringLiteral("duplicate"), keys("Ctrl+D")),
                item(QStringLiteral("Select All"), QStringLiteral("selectAll"), QKeySequence::SelectAll),
                item(QStringLiteral("Deselect All"), QStringLiteral("deselectAll"), keys("Ctrl+Shift+A")),
                separator(),
                menu(QStringLiteral("Find"),
                    { item(QStringLiteral("Find…"), QStringLiteral("performFindPanelAction"),
                          QKeySequence::Find, 1),
                        item(QStringLiteral("Find Next"), QStringLiteral("performFindPanelAction"),
                            keys("Ctrl+G"), 2),
                        item(QStringLiteral("Find Previous"), QStringLiteral("performFindPanelAction"),
                            keys("Ctrl+Shift+G"), 3),
                        item(QStringLiteral("Use Selection for Find"),
                            QStringLiteral("performFindPanelAction"), keys("Ctrl+E"), 7),
                        item(QStringLiteral("Jump to Selection"),
                            QStringLiteral("centerSelectionInVisibleArea"), keys("Ctrl+J")) }),
                menu(QStringLiteral("Spelling and Grammar"),
                    { item(QStringLiteral("Show Spelling and Grammar"), QStringLiteral("showGuessPanel")),
                        item(QStringLiteral("Check Document Now"), QStringLiteral("checkSpelling")),
                        separator(),
                        item(QStringLiteral("Check Spelling While Typing"),
                            QStringLiteral("toggleContinuousSpellChecking")),
                        item(QStringLiteral("Check Grammar With Spelling"),
                            QStringLiteral("toggleGrammarChecking")),
                        item(QStringLiteral("Correct Spelling Automatically"),
                            QStringLiteral("toggleAutomaticSpellingCorrection")) }),
                menu(QStringLiteral("Substitutions"),
                    { item(QStringLiteral("Show Substitutions"),
                          QStringLiteral("orderFrontSubstitutionsPanel")),
                        separator(),
                        item(QStringLiteral("Smart Copy/Paste"), QStringLiteral("toggleSmartInsertDelete")),
                        item(QStringLiteral("Smart Quotes"),
                            QStringLiteral("toggleAutomaticQuoteSubstitution")),
                        item(QStringLiteral("Smart Dashes"),
                            QStringLiteral("toggleAutomaticDashSubstitution")),
                        item(QStringLiteral("Smart Links"), QStringLiteral("toggleAutomaticLinkDetection")),
                        item(QStringLiteral("Text Replacement"),
                            QStringLiteral("toggleAutomaticTextReplacement")) }),
                menu(QStringLiteral("Transformations"),
                    { item(QStringLiteral("Make Upper Case"), QStringLiteral("uppercaseWord")),
                        item(QStringLiteral("Make Lower Case"), QStringLiteral("lowercaseWord")),
                        item(QStringLiteral("Capitalize"), QStringLiteral("capitalizeWord")) }),
                menu(QStringLiteral("Speech"),
                    { item(QStringLiteral("Start Speaking"), QStringLiteral("startSpeaking")),
                        item(QStringLiteral("Stop Speaking"), QStringLiteral("stopSpeaking")) }),
                separator(),
                item(QStringLiteral("Cancel"), QStringLiteral("cancelOperation"), keys("Esc")) }),
        menu(QStringLiteral("Tools"),
            { menu(QStringLiteral("Work Mode"),
                  { item(QStringLiteral("Text Mode"), QStringLiteral("setTextMode"), keys("Ctrl+1")),
                      item(
                          QStringLiteral("Annotate Mode"), QStringLiteral("setAnnotateMode"), keys("Ctrl+2")),
                      item(QStringLiteral("Crop and Shift Mode"), QStringLiteral("setCropAndShiftMode"),
                          keys("Ctrl+3")),
                      separator(),
                      item(QStringLiteral("Deactivate Links"), QStringLiteral("toggleDeactivateLinks")) }),
                menu(QStringLiteral("Rendering"),
                    { item(QStringLiteral("Mirror Page Content"), QStringLiteral("toggleMirrorPageContent")),
                        separator(),
                        item(QStringLiteral("Show Trim and Fold Marks"), QStringLiteral("toggleTrimMarks")),
                        item(QStringLiteral("Show Bleed Marks"), QStringLiteral("toggleBleedMarks")),
                        item(QStringLiteral("Show Registration Marks"),
                            QStringLiteral("toggleRegistrationMarks")),
                        item(QStringLiteral("Show Color Bar"), QStringLiteral("toggleColorBar")),
                        item(QStringLiteral("Show Grayscale Bar"), QStringLiteral("toggleGrayBar")) }),
                menu(QStringLiteral("Outline and Link Automation"),
                    { item(QStringLiteral("Create Outlines from Table of Contents…"),
                          QStringLiteral("createOutlinesFromTOC")),
                        item(QStringLiteral("Create Outlines from Links…"),
                            QStringLiteral("createOutlinesFromLinks")),
                        separator(),
                        item(QStringLiteral("Link Table of Contents Entries to Target Pages…"),
                            QStringLiteral("linkTOCEntries")),
                        item(QStringLiteral("Link Index Table Entries to Target Pages…"),
                            QStringLiteral("linkIndexEntries")),
                        item(QStringLiteral("Link Cross-Document References to Target Pages…"),
                            QStringLiteral("linkCrossDocumentReferences")),
                        item(QStringLiteral("Link Cross-Document References to Web Addresses…"),
                            QStringLiteral("linkCrossDocumentReferencesToAddresses")) }),
                separator(), dynamicAnnotationsMenu(),
                menu(QStringLiteral("Static Annotations"),
                    { item(QStringLiteral("Add Text Box"), QStringLiteral("addTextBox")),
                        item(QStringLiteral("Add Oval"), QStringLiteral("addOval")),
                        item(QStringLiteral("Add Rectangle"), QStringLiteral("addRectangle")),
                        item(QStringLiteral("Add Polygon"), QStringLiteral("addPolygon")),
                        item(QStringLiteral("Add Line"), QStringLiteral("addLine")),
                        item(QStringLiteral("Add Arrow"), QStringLiteral("addArrow")),
                        item(QStringLiteral("Add Polyline"), QStringLiteral("addPolyline")),
                        item(QStringLiteral("Add Sketch"), QStringLiteral("addSketch")) }),
                separator(), resizePagesMenu(),
                item(QStringLiteral("Page Labels…"), QStringLiteral("showPageLabels")),
                item(QStringLiteral("Watermarks…"), QStringLiteral("showWatermarks")),
                item(QStringLiteral("OCR…"), QStringLiteral("showOCRSetup")),
                menu(QStringLiteral("Rotate"),
                    { item(QStringLiteral("Rotate Left"), QStringLiteral("rotateLeft"), keys("Ctrl+L")),
                        item(QStringLiteral("Rotate Right"), QStringLiteral("rotateRight"), keys("Ctrl+R")),
                        item(QStringLiteral("Deskew"), QStringLiteral("deskew")) }),
                separator(),
                menu(QStringLiteral("Align"),
                    { item(QStringLiteral("Left"), QStringLiteral("alignLeft")),
                        item(QStringLiteral("Center"), QStringLiteral("alignCenter")),
                        item(QStringLiteral("Right"), QStringLiteral("alignRight")), separator(),
                        item(QStringLiteral("Top"), QStringLiteral("alignTop")),
                        item(QStringLiteral("Middle"), QStringLiteral("alignMiddle")),
                        item(QStringLiteral("Bottom"), QStringLiteral("alignBottom")), separator(),
                        item(QStringLiteral("Center on Page"), QStringLiteral("alignCenterOnPage")) }),
                menu(QStringLiteral("Distribute"),
                    { item(QStringLiteral("Horizontal Space"), QStringLiteral("distributeHorizontalSpace")),
                        item(QStringLiteral("Vertical Space"), QStringLiteral("distributeVerticalSpace")),
                        item(QStringLiteral("Horizontal Centers"),
                            QStringLiteral("distributeHorizontalCenters")),
                        item(QStringLiteral("Vertical Centers"),
                            QStringLiteral("distributeVerticalCenters")) }),
                menu(QStringLiteral("Layers"),
                    { item(QStringLiteral("Bring Forward"), QStringLiteral("bringForward")),
                        item(QStringLiteral("Bring to Front"), QStringLiteral("bringToFront")),
                        item(QStringLiteral("Send Backward"), QStringLiteral("sendBackward")),
                        item(QStringLiteral("Send to Back"), QStringLiteral("sendToBack")) }),
                menu(QStringLiteral("Grid"),
                    { item(QStringLiteral("Show Grid"), QStringLiteral("toggleShowGrid")),
                        item(QStringLiteral("Snap to Grid"), QStringLiteral("toggleSnapToGrid")),
                        item(QStringLiteral("Edit Grid…"), QStringLiteral("editGrid")) }),
                item(QStringLiteral("Show Measurements"), QStringLiteral("toggleShowMeasurements")),
                separator(), item(QStringLiteral("Create Book/Magazine…"), QStringLiteral("createBooklet")),
                item(QStringLiteral("Imposition Templates…"), QStringLiteral("createAdvancedImposition")) }),
        menu(QStringLiteral("Format"),
            { menu(QStringLiteral("Font"),
                  { item(QStringLiteral("Show Fonts"), QStringLiteral("orderFrontFontPanel"), keys("Ctrl+T")),
                      item(QStringLiteral("Bold"), QStringLiteral("addFontTrait"), keys("Ctrl+B"), 2),
                      item(QStringLiteral("Italic"), QStringLiteral("addFontTrait"), keys("Ctrl+Shift+I"), 1),
                      item(QStringLiteral("Underline"), QStringLiteral("underline"), keys("Ctrl+U")),
                      separator(),
                      item(QStringLiteral("Bigger"), QStringLiteral("modifyFont"), keys("Ctrl+Shift++"), 3),
                      item(QStringLiteral("Smaller"), QStringLiteral("modifyFont"), keys("Ctrl+Shift+-"), 4),
                      separator(),
                      menu(QStringLiteral("Kern"),
                          { item(QStringLiteral("Use Default"), QStringLiteral("useStandardKerning")),
                              item(QStringLiteral("Use None"), QStringLiteral("turnOffKerning")),
                              item(QStringLiteral("Tighten"), QStringLiteral("tightenKerning")),
                              item(QStringLiteral("Loosen"), QStringLiteral("loosenKerning")) }),
                      menu(QStringLiteral("Ligature"),
                          { item(QStringLiteral("Use Default"), QStringLiteral("useStandardLigatures")),
                              item(QStringLiteral("Use None"), QStringLiteral("turnOffLigatures")),
                              item(QStringLiteral("Use All"), QStringLiteral("useAllLigatures")) }),
                      menu(QStringLiteral("Baseline"),
                          { item(QStringLiteral("Use Default"), QStringLiteral("unscript")),
                              item(QStringLiteral("Superscript"), QStringLiteral("superscript")),
                              item(QStringLiteral("Subscript"), QStringLiteral("subscript")),
                              item(QStringLiteral("Raise"), QStringLiteral("raiseBaseline")),
                              item(QStringLiteral("Lower"), QStringLiteral("lowerBaseline")) }),
                      separator(),
                      item(QStringLiteral("Show Colors"), QStringLiteral("orderFrontColorPanel"),
                          keys("Ctrl+Shift+C")),
                      separator(), item(QStringLiteral("Copy Style"), QStringLiteral("copyFont")),
                      item(QStringLiteral("Paste Style"), QStringLiteral("pasteFont")) }),
                menu(QStringLiteral("Text"),
                    { item(QStringLiteral("Align Left"), QStringLiteral("alignTextLeft")),
                        item(QStringLiteral("Center"), QStringLiteral("alignTextCenter")),
                        item(QStringLiteral("Justify"), QStringLiteral("alignJustified")),
                        item(QStringLiteral("Align Right"), QStringLiteral("alignTextRight")), separator(),
                        menu(QStringLiteral("Writing Direction"),
                            { item(QStringLiteral("Paragraph")),
                                item(QStringLiteral("\tDefault"),
                                    QStringLiteral("makeBaseWritingDirectionNatural")),
                                item(QStringLiteral("\tLeft to Right"),
                                    QStringLiteral("makeBaseWritingDirectionLeftToRight")),
                                item(QStringLiteral("\tRight to Left"),
                                    QStringLiteral("makeBaseWritingDirectionRightToLeft")),
                                separator(), item(QStringLiteral("Selection")),
                                item(QStringLiteral("\tDefault"),
                                    QStringLiteral("makeTextWritingDirectionNatural")),
                                item(QStringLiteral("\tLeft to Right"),
                                    QStringLiteral("makeTextWritingDirectionLeftToRight")),
                                item(QStringLiteral("\tRight to Left"),
                                    QStringLiteral("makeTextWritingDirectionRightToLeft")) }),
                        separator(), item(QStringLiteral("Show Ruler"), QStringLiteral("toggleRuler")),
                        item(QStringLiteral("Copy Ruler"), QStringLiteral("copyRuler")),
                        item(QStringLiteral("Paste Ruler"), QStringLiteral("pasteRuler")) }) }),
        menu(QStringLiteral("View"),
            { menu(QStringLiteral("Zoom"),
                  { item(QStringLiteral("Fit Width"), QStringLiteral("zoomToFitWidth"), keys("Ctrl+9")),
                      item(QStringLiteral("Actual Size"), QStringLiteral("zoomToActualSize"), keys("Ctrl+0")),
                      item(QStringLiteral("Zoom In"), QStringLiteral("zoomIn"), QKeySequence::ZoomIn),
                      item(QStringLiteral("Zoom In"), QStringLiteral("zoomIn"), keys("Ctrl+=")).asAlternate(),
                      item(QStringLiteral("Zoom Out"), QStringLiteral("zoomOut"), QKeySequence::ZoomOut) }),
                menu(QStringLiteral("Active Display Box"),
                    { item(QStringLiteral("Media Box"), QStringLiteral("setDisplayBox"), {}, 0),
                        item(QStringLiteral("Crop Box"), QStringLiteral("setDisplayBox"), {}, 1),
                        item(QStringLiteral("Bleed Box"), QStringLiteral("setDisplayBox"), {}, 2),
                        item(QStringLiteral("Trim Box"), QStringLiteral("setDisplayBox"), {}, 3),
                        item(QStringLiteral("Art Box"), QStringLiteral("setDisplayBox"), {}, 4) }),
                menu(QStringLiteral("Presentation"),
                    { item(QStringLiteral("Single Sheets"), QStringLiteral("setSingleSheets")),
                        item(QStringLiteral("Facing Sheets"), QStringLiteral("setFacingSheets")), separator(),
                        item(QStringLiteral("Continuous"), QStringLiteral("toggleContinuous")),
                        item(QStringLiteral("Book Mode"), QStringLiteral("toggleBookMode")),
                        item(QStringLiteral("Show Sheet Breaks"), QStringLiteral("toggleSheetBreaks")) }),
                menu(QStringLiteral("Overlays"),
                    { item(QStringLiteral("Show Crop Box Bounds"), QStringLiteral("toggleDisplayBoxBounds"),
                          {}, 1),
                        item(QStringLiteral("Show Bleed Box Bounds"),
                            QStringLiteral("toggleDisplayBoxBounds"), {}, 2),
                        item(QStringLiteral("Show Trim Box Bounds"), QStringLiteral("toggleDisplayBoxBounds"),
                            {}, 3),
                        item(QStringLiteral("Show Art Box Bounds"), QStringLiteral("toggleDisplayBoxBounds"),
                            {}, 4),
                        separator(),
                        item(QStringLiteral("Show All Display Box Bounds"),
                            QStringLiteral("showAllDisplayBoxBounds")),
                        item(QStringLiteral("Hide All Display Box Bounds"),
                            QStringLiteral("hideAllDisplayBoxBounds")),
                        separator(),
                        item(QStringLiteral("Show Annotation Order"),
                            QStringLiteral("toggleAnnotationOrder")) }),
                menu(QStringLiteral("Split"),
                    { item(QStringLiteral("Split Horizontal"), QStringLiteral("splitHorizontal")),
                        item(QStringLiteral("Split Vertical"), QStringLiteral("splitVertical")),
                        item(QStringLiteral("Don't Split"), QStringLiteral("dontSplit")) }),
                menu(QStringLiteral("Lists"),
                    { item(QStringLiteral("Show Lists"), QStringLiteral("toggleLeftSideListsState")),
                        item(QStringLiteral("Page List"), QStringLiteral("showPageList")),
                        item(QStringLiteral("Thumbnails"), QStringLiteral("showThumbnails")),
                        item(QStringLiteral("Search"), QStringLiteral("showSearch")), separator(),
                        item(QStringLiteral("Show Outlines"), QStringLiteral("toggleRightSideListsState")) }),
                separator(), item(QStringLiteral("Show Toolbar"), QStringLiteral("toggleToolbarShown")),
                item(QStringLiteral("Customize Toolbar…"), QStringLiteral("runToolbarCustomizationPalette")),
                item(QStringLiteral("Hide Status Bar"), QStringLiteral("toggleStatusBar")), separator(),
                item(QStringLiteral("Enter Full Screen"), QStringLiteral("toggleFullScreen"),
                    QKeySequence::FullScreen) }),
        menu(QStringLiteral("Navigation"),
            { item(QStringLiteral("Next Page"), QStringLiteral("goToNextPage"), keys("Ctrl+Right")),
                item(QStringLiteral("Previous Page"), QStringLiteral("goToPreviousPage"), keys("Ctrl+Left")),
                item(QStringLiteral("Go to Page…"), QStringLiteral("goToPage"), keys("Ctrl+Alt+G")),
                separator(),
                item(QStringLiteral("First Page"), QStringLiteral("goToFirstPage"), keys("Ctrl+Home")),
                item(QStringLiteral("Last Page"), QStringLiteral("goToLastPage"), keys("Ctrl+End")),
                separator(), item(QStringLiteral("Back"), QStringLiteral("goBack"), keys("Ctrl+[")),
                item(QStringLiteral("Forward"), QStringLiteral("goForward"), keys("Ctrl+]")) }),
        menu(QStringLiteral("Bookmarks"),
            { item(QStringLiteral("Add Bookmark…"), QStringLiteral("addBookmark"), keys("Ctrl+Shift+D")),
                item(QStringLiteral("Edit Bookmarks…"), QStringLiteral("editUserBookmarks")), separator() }),
        menu(QStringLiteral("Window"),
            { item(QStringLiteral("Minimize"), QStringLiteral("performMiniaturize"), keys("Ctrl+M")),
                item(QStringLiteral("Zoom"), QStringLiteral("performZoom")), separator(),
                item(QStringLiteral("Bring All to Front"), QStringLiteral("arrangeInFront")) }),
        menu(QStringLiteral("Help"),
            { item(QStringLiteral("PDF Varnel Help"), QStringLiteral("showHelp"), QKeySequence::HelpContents),
                item(QStringLiteral("Tutorial Clips"), QStringLiteral("gotoLqTutorialClipsPage")),
                item(QStringLiteral("Ostrelle Website"), QStringLiteral("gotoLqHomePage")), separator(),
                item(QStringLiteral("Send Feedback"), QStringLiteral("reportFeedback")),
                item(QStringLiteral("Show Welcome Screen"), QStringLiteral("showWelcomeScreen")) }),
    };
    return spec;
}

// Builds the bar, disables the headings and then attaches the bar to the dispatcher. The result is
// still English, so a caller that wants another language passes it to localizeMenuBarMenus() next.
// With a null dispatcher the bar is returned without being attached.
QMenuBar* buildMenuBar(plat::ActionDispatcher* dispatcher, QWidget* parent)
{
    // The translator set below gives back the key and ignores the table and the default value, so
    // the bar gets the titles exactly as menuSpec() has them. It has to be in place before
    // buildMenuBar() is called, because walk() later depends on those English titles.
    plat::MenuBuilder builder(kTable, dispatcher);
    // Built in English; localizeMenuBarMenus() translates it afterwards.
    builder.setTranslator([](const QString&, const QString& key, const QString&) { return key; });
    QMenuBar* bar = builder.buildMenuBar(menuSpec(), parent);
    // Items without a command are headings ("Paragraph" above its writing
    // directions): shown, never chosen.
    std::function<void(QMenu*)> disableHeadings = [&](QMenu* menu) {
        // The lambda reaches itself through the std::function variable, which it captures by
        // reference; a lambda held in an auto variable could not name itself in its own
        // initialiser. The variable lives until this function returns, and the lambda is not used
        // after that.
        for (QAction* a : menu->actions()) {
            // Submenus are tested first, because menu() gives them no command either. Without this
            // order "Open Recent" or "Kern" would count as a heading and be disabled, and its
            // items could not be reached.
            if (a->menu())
                disableHeadings(a->menu());
            else if (!a->isSeparator() && plat::MenuItemState::command(a).isEmpty())
                a->setEnabled(false);
        }
    };
    // Starts with the menus below the bar, so the top-level titles are not themselves tested for a
    // command and stay enabled.
    for (QAction* top : bar->actions())
        if (top->menu())
            disableHeadings(top->menu());
    // Comes last, so the dispatcher receives a complete bar in which the headings are already
    // disabled.
    if (dispatcher)
        dispatcher->attachMenuBar(bar);
    return bar;
}

// Returns the translation of a key, or defaultValue when there is none, or the key when the
// default is empty too. Both sources, the given translator and the translations installed in Qt,
// are first brought to one form in which an empty string means "no translation", so the fallback
// is written only once. The result is empty only if the key is.
QString lookup(const QString& key, const QString& defaultValue, const Translator& translator)
{
    QString translated;
    if (translator) {
        // A translator has to answer with an empty string for a key it does not know. If it
        // returned the key, that would pass as a translation, and "Center (noun)" would be shown
        // in place of the default "Center".
        translated = translator(key);
    } else {
        // translate() expects its source text as UTF-8, which matters for keys such as "Open…".
        // The bytes are kept in a variable because constData() points into them and is valid only
        // as long as they exist.
        const QByteArray source = key.toUtf8();
        const QString t = QCoreApplication::translate("MainMenu", source.constData());
        // translate() returns the source text when it finds nothing, so an answer equal to the key
        // counts as missing. "Zoom (Window)" then ends up as its default "Zoom". For "Save", which
        // has no other default, the result is the same whether a translation "Save" exists or not.
        if (t != key)
            translated = t;
    }
    if (!translated.isEmpty())
        return translated;
    return defaultValue.isEmpty() ? key : defaultValue;
}

// Handles the top level itself, because there a QMenuBar is searched and not a QMenu, and leaves
// the levels below to walk(). When the translator is empty, lookup() asks Qt's installed
// translations, so these have to be installed before this call.
void localizeMenuBarMenus(QMenuBar* bar, const Translator& translator)
{
    if (!bar)
        return;
    for (const Loc& top : walkList()) {
        QAction* action = plat::MenuBuilder::findItem(bar, top.title);
        // An entry is skipped whole, title included, when the bar has no such item or the item
        // opens no menu.
        if (!action || !action->menu())
            continue;
        // QMenu keeps its title as the text of its menu action, so this also changes what the bar
        // shows.
        action->menu()->setTitle(lookup(keyOf(top), top.fallback, translator));
        walk(action->menu(), top.children, translator);
    }
}

// Takes the submenu itself and not the bar, so it can translate any menu with these titles; walk()
// calls it for the one in the bar. A null menu leaves everything as it is, because walk() finds no
// entries in it.
void localizeDynamicAnnotationsSubmenu(QMenu* menu, const Translator& translator)
{
    // Repeats the titles of dynamicAnnotationsMenu() level by level. The keys carry no remark that
    // would set them apart, so a text used elsewhere shares its translation: "Help" under "Add
    // Note" is looked up under the same key as the "Help" menu of the bar. Where a language needs
    // two words, the entry has to be made with D() and a key of its own.
    static const QList<Loc> entries = {
        L("Mark Up", { L("Highlight Text"), L("Underline Text"), L("Strike Through Text") }),
        L("Add Note",
            { L("Comment"), L("Key"), L("Note"), L("Help"), L("New Paragraph"), L("Paragraph"),
                L("Insert") }),
        L("Add Link",
            { L("Default"), L("To Local PDF Page"), L("To Remote PDF Page"), L("To Web Address"),
                L("To Email Address"), L("To File") }),
        L("Add Shape", { L("Line"), L("Rectangle"), L("Circle"), L("Stamp") }),
        L("Add Free Text"),
        L("Forms",
            { L("Add Text Field"), L("Add Check Box"), L("Add Radio Button"), L("Add Push Button"),
                L("Add Choice Widget") }),
        L("Clear All Form Fields"),
    };
    walk(menu, entries, translator);
}

// Goes by the paper table and not by a list of Loc entries. The titles are the keys, and the
// series is not part of them, so "A" under "ANSI" and "A" under "Architectural" share one
// translation, as do the papers "B0" to "B10" of the two B series.
void localizeResizePagesSubmenu(QMenu* menu, const Translator& translator)
{
    // The searches below call findItem() directly and not through findEntry(), which tests for a
    // missing menu, so the test has to be made here.
    if (!menu)
        return;
    for (const Series& s : paperSeries()) {
        QAction* seriesItem = plat::MenuBuilder::findItem(menu, QString::fromUtf8(s.title));
        // Series, submenus and papers that are missing are passed over one by one, so a menu that
        // holds only part of the table is translated as far as it goes.
        if (!seriesItem)
            continue;
        seriesItem->setText(lookup(QString::fromUtf8(s.title), {}, translator));
        QMenu* sub = seriesItem->menu();
        if (!sub)
            continue;
        for (const Paper& p : s.papers) {
            const QString title = QString::fromUtf8(p.title);
            // The scaling item has a key of its own and is not put together from the translated
            // paper name. A table needs both "Letter" and "Letter (Scaling)"; if only the first is
            // there, the second item stays English.
            const QString twin = title + QLatin1String(kScalingSuffix);
            if (QAction* a = plat::MenuBuilder::findItem(sub, title))
                a->setText(lookup(title, {}, translator));
            if (QAction* a = plat::MenuBuilder::findItem(sub, twin))
                a->setText(lookup(twin, {}, translator));
        }
        // resizePagesMenu() puts this item under "Other" only. In the submenus of the other series
        // the search has no result and nothing changes.
        if (QAction* a = plat::MenuBuilder::findItem(sub, QStringLiteral("Resize to Crop Box")))
            a->setText(lookup(QStringLiteral("Resize to Crop Box"), {}, translator));
    }
}

// Finds a code by the English names in the table, not by the translated texts of the menu, and
// compares them exactly, upper and lower case included. "A Series" with "A4" gives 1006, "B Series
// - Japan" with "B5" gives 3005, and "A Series" with "a4" gives 0.
int paperCode(const QString& series, const QString& paper)
{
    for (const Series& s : paperSeries()) {
        // Reads the table's titles as Latin-1, while the menus read them as UTF-8. Both agree as
        // long as the titles are ASCII, as they are now; a title with an accent would no longer be
        // found here.
        if (series != QLatin1String(s.title))
            continue;
        for (const Paper& p : s.papers)
            if (paper == QLatin1String(p.title))
                return p.code;
    }
    // Reached for an unknown series as well as for an unknown paper in a known series, so the
    // caller cannot tell from the result which of the two names did not fit.
    return 0;
}

} // namespace VRL_MainMenu
