/*
 * Answers the formatting commands of the menu bar and of the font and colour panels for the text
 * being edited in a VRL_TextBoxEditor. install() registers pairs of handler and validator under
 * command names with VRL_EditedTextCommands; a validator enables its menu item and may set its
 * tick. Character changes meet in changeCharacters(), which asks the owning box for leave before
 * it edits, and paragraph changes in changeParagraphs(); both work in one edit block and then name
 * the undo step. Rich text is changed where it is selected, plain text as a whole. The copied
 * style and the copied ruler are statics shared by the editors.
 */
#include "shapes/editors/TextFormatCommands.h"

#include "platform/l10n/Strings.h"
#include "platform/store/CocoaTypes.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "shapes/TextBox.h"
#include "shapes/editors/EditedTextCommands.h"
#include "shapes/editors/TextBoxEditor.h"

#include <QAction>
#include <QFontMetricsF>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <optional>

namespace VRL_TextFormatCommands {

namespace {

using Editor = VRL_TextBoxEditor;
using Item = plat::UserInterfaceItem;
using CharChange = std::function<void(QTextCharFormat&, const QFont& resolved)>;

// Tags of the font menu items.
constexpr int kItalicTag = 1;
constexpr int kBoldTag = 2;
// Bigger and Smaller are one command, modifyFont, told apart by the tag of the sending item, as
// Bold and Italic are under addFontTrait. The tags of the menu items must agree with these values.
constexpr int kBiggerTag = 3;
constexpr int kSmallerTag = 4;

// One step of Tighten and Loosen, and of Raise and Lower, in points.
constexpr double kKernStep = 0.5;
constexpr double kBaselineStep = 1.0;

// The characters that embed a run of the other direction, and their end.
const QChar kLeftToRightEmbedding(0x202A);
const QChar kRightToLeftEmbedding(0x202B);
const QChar kPopDirectionalFormatting(0x202C);

// True for the embeddings, overrides and their pop (202A to 202E) and for the isolates and their
// pop (2066 to 2069). Setting a direction clears all of these, not just the three characters
// inserted here.
bool isDirectionalControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// Null when the editor has no owner. The pointer is borrowed: the editor's shared pointer keeps
// the box alive, so it must not be kept beyond the command.
VRL_TextBox* boxOf(const Editor& e)
{
    return e.owner().get();
}

// A run's format holds only the font properties set on it, so the document's default font fills in
// the rest, such as a size never set. Without a document the application's default font does it.
QFont resolved(const QTextCharFormat& f, const QTextDocument* doc)
{
    return f.font().resolve(doc ? doc->defaultFont() : QFont());
}

// The range a change covers: the selection, or the whole text in the
// free-text annotation's editor (one font and colour for the whole).
struct Range
{
    int from = 0;
    int to = 0;
    // Positions are half open: `to` is the first one not covered, so a caret at 4 gives 4 to 4,
    // which is empty.
    bool empty() const { return from >= to; }
};

Range rangeOf(const Editor& e)
{
    if (!VRL_EditedTextCommands::isRichText(e)) {
        const QTextDocument* doc = e.document();
        // The character count includes the final paragraph separator, which is left out: "hello"
        // counts 6 and gives 0 to 5, and an empty document counts 1 and gives 0 to 0.
        return { 0, std::max(0, doc->characterCount() - 1) };
    }
    const QTextCursor c = e.textCursor();
    return { c.selectionStart(), c.selectionEnd() };
}

// The runs of equal format in the range, in order.
struct Run
{
    int from;
    int to;
    QTextCharFormat format;
};

// Walks the fragments of each paragraph from the one holding r.from and clips them to the range.
// With a fragment over 0 to 10 and a range of 4 to 7 the run is 4 to 7. Paragraph separators lie
// in no fragment, so a range over empty paragraphs yields no runs, which callers must expect.
QList<Run> runsIn(const QTextDocument* doc, const Range& r)
{
    QList<Run> runs;
    for (QTextBlock b = doc->findBlock(r.from); b.isValid() && b.position() < r.to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int from = std::max(f.position(), r.from);
            const int to = std::min(f.position() + f.length(), r.to);
            if (from < to)
                runs << Run { from, to, f.charFormat() };
        }
    }
    return runs;
}

// Names the step in the undo manager of the box. A box without a manager, or no box, leaves it
// unnamed, and while an undo or redo runs the name is left alone.
void nameStep(const Editor& e, const char* name)
{
    VRL_TextBox* box = boxOf(e);
    plat::UndoManager* um = box ? box->undoManager() : nullptr;
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(plat::tr(plat::kDefaultStringsTable, name));
}

// Offers the new typing attributes to the box; false when it refuses them.
bool boxAccepts(Editor& e, const QTextCharFormat& old, const QTextCharFormat& proposed, int alignment = -1)
{
    VRL_TextBox* box = boxOf(e);
    if (!box)
        return false;
    // Only an answer equal to the proposal counts as consent; a box that returns the old format,
    // or one altered in part, has refused. An alignment of -1 means that the question is about
    // characters only.
    return box->shouldChangeTypingAttributes(old, proposed, alignment) == proposed;
}

// The format that stands for the selection in toggles, panels and Copy Style. A caret in rich
// text, or an empty text, gives the typing attributes; otherwise it is the format of the range's
// first character.
QTextCharFormat formatAtStart(const Editor& e)
{
    const QTextCursor sel = e.textCursor();
    if (!sel.hasSelection() && VRL_EditedTextCommands::isRichText(e))
        return e.currentCharFormat();
    QTextCursor c(e.document());
    const Range r = rangeOf(e);
    if (r.empty())
        return e.currentCharFormat();
    // A cursor reports the format of the character before it, so it has to step over the first
    // character of the range to read that one's format.
    c.setPosition(r.from);
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

// Changes the characters of the range run by run (each keeps what the change
// leaves alone, its own size when only the family changes), or the typing
// attributes when nothing is selected; one undoable step named `name`.
void changeCharacters(Editor& e, const CharChange& change, const char* name)
{
    QTextDocument* doc = e.document();
    const QTextCharFormat old = formatAtStart(e);
    QTextCharFormat proposed = old;
    // The change is first tried on a copy of the starting format, and the box judges the result
    // before the document is touched. The change therefore runs several times in one command and
    // must depend only on its arguments and on captured values.
    change(proposed, resolved(old, doc));
    if (!boxAccepts(e, old, proposed))
        return;
    const Range range = rangeOf(e);
    // The typing attributes follow the change, as the selection's format.
    if (range.empty()) {
        // With nothing to cover, only the format of the next typed text changes. The document
        // stays as it is, so there is no undo step to name.
        e.setCurrentCharFormat(proposed);
        return;
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    // The runs are collected before the first edit, because setting formats can split or join the
    // fragments being walked. Their positions stay right throughout, since a format change neither
    // adds nor removes characters.
    for (Run run : runsIn(doc, range)) {
        change(run.format, resolved(run.format, doc));
        c.setPosition(run.from);
        c.setPosition(run.to, QTextCursor::KeepAnchor);
        c.setCharFormat(run.format);
    }
    // An empty paragraph of the range keeps its format for what is typed in it.
    if (!VRL_EditedTextCommands::isRichText(e)) {
        // In plain text the block character format, the one an empty paragraph uses, is changed
        // once and written to every paragraph. The default font follows, so that text without a
        // font of its own resolves to the new one.
        c.select(QTextCursor::Document);
        QTextCharFormat block = c.blockCharFormat();
        change(block, resolved(block, doc));
        c.setBlockCharFormat(block);
        doc->setDefaultFont(resolved(proposed, doc));
    }
    c.endEditBlock();
    nameStep(e, name);
    // What is typed next takes the new format too.
    QTextCursor typing = e.textCursor();
    // A selection already shows the new format through its characters. A caret, as in plain text
    // changed as a whole, has its own typing format, which has to be set here.
    if (!typing.hasSelection())
        e.setCurrentCharFormat(proposed);
}

void changeFonts(Editor& e, const std::function<QFont(const QFont&)>& convert, const char* name)
{
    // `convert` gets the font with its gaps filled, and its result is stored with all font
    // properties set explicitly, so the run no longer takes any of them from the default font.
    // Capturing by reference is enough because the change is used only during this call.
    changeCharacters(
        e,
        [&convert](QTextCharFormat& f, const QFont& font) {
            f.setFont(convert(font), QTextCharFormat::FontPropertiesAll);
        },
        name);
}

// Whether every run of the selection (the typing attributes without one)
// answers yes: on, off, or mixed.
Qt::CheckState stateOf(const Editor& e, const std::function<bool(const QTextCharFormat&, const QFont&)>& test)
{
    const QTextDocument* doc = e.document();
    const Range r = rangeOf(e);
    const QList<Run> runs = r.empty() ? QList<Run> {} : runsIn(doc, r);
    // An empty range, or one over paragraph breaks alone, has no runs to ask, so the starting
    // format decides and the answer is never mixed.
    if (runs.isEmpty()) {
        const QTextCharFormat f = formatAtStart(e);
        return test(f, resolved(f, doc)) ? Qt::Checked : Qt::Unchecked;
    }
    int yes = 0;
    for (const Run& run : runs)
        yes += test(run.format, resolved(run.format, doc)) ? 1 : 0;
    // Runs are counted, not characters: with two bold runs out of three the item shows the mixed
    // state, whatever their lengths.
    return yes == 0 ? Qt::Unchecked : (yes == runs.size() ? Qt::Checked : Qt::PartiallyChecked);
}

bool isBold(const QTextCharFormat&, const QFont& f)
{
    // Semi-bold counts as bold. addFontTrait uses the same threshold, so the tick and the toggle
    // agree; change both together.
    return f.weight() >= QFont::DemiBold;
}

bool isItalic(const QTextCharFormat&, const QFont& f)
{
    return f.italic();
}

// ---- paragraphs

// The paragraphs the selection touches (every one in the free-text editor).
QList<QTextBlock> paragraphsOf(const Editor& e)
{
    const QTextDocument* doc = e.document();
    QList<QTextBlock> blocks;
    if (!VRL_EditedTextCommands::isRichText(e)) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            blocks << b;
        return blocks;
    }
    const QTextCursor c = e.textCursor();
    // A caret gives its own paragraph. A selection that ends right at the start of a paragraph
    // includes that paragraph: in "hello", break, "world", the range 0 to 6 touches both.
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        blocks << b;
        if (b == last)
            break;
    }
    return blocks;
}

} // namespace

// Each paragraph's own format is read, changed and written back, so what `change` leaves alone
// survives. The box is not asked here; a caller that needs its consent, as align() does, asks
// first.
void changeParagraphs(Editor& e, const std::function<void(QTextBlockFormat&)>& change, const char* name)
{
    QTextDocument* doc = e.document();
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const QTextBlock& b : paragraphsOf(e)) {
        QTextBlockFormat f = b.blockFormat();
        change(f);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
    nameStep(e, name);
}

namespace {

void align(Editor& e, int alignment)
{
    // The typing attributes with the new paragraph style: the box answers
    // the old ones to refuse it.
    const QTextCharFormat typing = formatAtStart(e);
    QTextCharFormat proposed = typing;
    // The property makes the proposal differ from the typing format. Without it the two would be
    // equal, and a box answering the old format to refuse would seem to agree. The proposal serves
    // only for the question and is never set on the text.
    proposed.setProperty(QTextFormat::UserProperty, alignment);
    if (!boxAccepts(e, typing, proposed, alignment))
        return;
    changeParagraphs(
        e, [alignment](QTextBlockFormat& f) { f.setAlignment(VRL_qtAlignment(alignment)); }, "Set Alignment");
}

Qt::CheckState alignmentState(const Editor& e, int alignment)
{
    const QList<QTextBlock> blocks = paragraphsOf(e);
    int yes = 0;
    for (const QTextBlock& b : blocks)
        yes += VRL_platformAlignment(b.blockFormat()) == alignment ? 1 : 0;
    // Mixed alignments give the partial state, as in stateOf(), but here paragraphs are counted
    // instead of runs.
    return yes == 0 ? Qt::Unchecked : (yes == blocks.size() ? Qt::Checked : Qt::PartiallyChecked);
}

// ---- writing direction of the selection

// Removes the directional controls inside the range and right around it;
// the range afterwards.
Range removeDirectionalControls(QTextCursor& c, Range r)
{
    QTextDocument* doc = c.document();
    // Controls right before and after the range belong to it.
    while (r.from > 0 && isDirectionalControl(doc->characterAt(r.from - 1)))
        --r.from;
    while (r.to < doc->characterCount() - 1 && isDirectionalControl(doc->characterAt(r.to)))
        ++r.to;
    // Going backwards keeps the positions still to be visited valid after a removal. Take "ab",
    // RLE, "cd", PDF, "ef" with "cd" selected, 3 to 5: the range widens to 2 to 6, the controls at
    // 5 and 2 go, and 2 to 4 is left, again "cd".
    for (int i = r.to - 1; i >= r.from; --i) {
        if (!isDirectionalControl(doc->characterAt(i)))
            continue;
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        --r.to;
    }
    return r;
}

// direction: nullopt natural, else the embedding of that direction.
void setSelectionDirection(Editor& e, std::optional<Qt::LayoutDirection> direction)
{
    const QTextCursor sel = e.textCursor();
    // Embedding needs characters to enclose, so a caret changes nothing.
    if (!sel.hasSelection())
        return;
    QTextCursor c(e.document());
    c.beginEditBlock();
    // Old controls go first, so choosing a direction again does not nest embeddings. For the
    // natural direction this removal is the whole job.
    Range r = removeDirectionalControls(c, { sel.selectionStart(), sel.selectionEnd() });
    if (direction && r.from < r.to) {
        // Each paragraph of the selection embeds its own part: the controls
        // end at a paragraph's end.
        QList<QTextBlock> blocks;
        // Prepending puts the last paragraph first. Insertions then happen behind the paragraphs
        // still to be done and do not shift their positions.
        for (QTextBlock b = e.document()->findBlock(r.from); b.isValid() && b.position() < r.to; b = b.next())
            blocks.prepend(b);
        const QChar open = *direction == Qt::RightToLeft ? kRightToLeftEmbedding : kLeftToRightEmbedding;
        int added = 0;
        for (const QTextBlock& b : std::as_const(blocks)) {
            const int from = std::max(b.position(), r.from);
            // A block's length includes its separator, and the closing control must go before
            // that. For "abc", break, "de" with 1 to 6 selected, the second paragraph is enclosed
            // at 4 to 6 and then the first at 1 to 3; four characters are added and the range ends
            // at 10.
            const int to = std::min(b.position() + b.length() - 1, r.to + added);
            // Empty paragraphs, and those with no selected character, get no controls.
            if (from >= to)
                continue;
            // The closing character goes in first: inserting at `from` before it would move `to`
            // by one.
            c.setPosition(to);
            c.insertText(QString(kPopDirectionalFormatting));
            c.setPosition(from);
            c.insertText(QString(open));
            added += 2;
        }
        r.to += added;
    }
    c.endEditBlock();
    nameStep(e, "Set Writing Direction");
    // The new selection takes in the controls just inserted, so selectionDirection() finds the
    // opening one as its first character and the menu tick is right at once.
    QTextCursor after = e.textCursor();
    after.setPosition(r.from);
    after.setPosition(r.to, QTextCursor::KeepAnchor);
    e.setTextCursor(after);
}

// Looks only at the character before the selection and at its first one, the one before winning.
// Overrides (202D, 202E) count as their direction although the commands here insert embeddings. No
// value means natural.
std::optional<Qt::LayoutDirection> selectionDirection(const Editor& e)
{
    const QTextCursor sel = e.textCursor();
    const QTextDocument* doc = e.document();
    const int from = sel.selectionStart();
    const QChar before = from > 0 ? doc->characterAt(from - 1) : QChar();
    const QChar first = doc->characterAt(from);
    for (QChar c : { before, first }) {
        if (c == kLeftToRightEmbedding || c == QChar(0x202D))
            return Qt::LeftToRight;
        if (c == kRightToLeftEmbedding || c == QChar(0x202E))
            return Qt::RightToLeft;
    }
    return std::nullopt;
}

// ---- style and ruler pasteboards (the program's own)

std::optional<QTextCharFormat>& copiedStyle()
{
    // Holds one style for the whole run of the program, apart from the system clipboard. It is
    // empty until the first Copy Style, and Paste Style stays disabled until then.
    static std::optional<QTextCharFormat> style;
    return style;
}

std::optional<QTextBlockFormat>& copiedRuler()
{
    static std::optional<QTextBlockFormat> ruler;
    return ruler;
}

// The properties of a paragraph a ruler holds.
const int kRulerProperties[] = { QTextFormat::BlockAlignment, QTextFormat::BlockLeftMargin,
    QTextFormat::BlockRightMargin, QTextFormat::TextIndent, QTextFormat::TabPositions,
    QTextFormat::LineHeight, QTextFormat::LineHeightType, QTextFormat::BlockTopMargin,
    QTextFormat::BlockBottomMargin, QTextFormat::LayoutDirection };

// Copies only the properties that are set, so that an unset one stays unset in the copy and is not
// turned into an explicit default.
QTextBlockFormat rulerOf(const QTextBlockFormat& f)
{
    QTextBlockFormat ruler;
    for (int property : kRulerProperties)
        if (f.hasProperty(property))
            ruler.setProperty(property, f.property(property));
    return ruler;
}

// The tag of the menu item that sent a command.
int tagOf(QObject* sender, int fallback)
{
    // A command can come from something other than a menu item; the caller's fallback then
    // decides, for instance Bold for addFontTrait and Bigger for modifyFont.
    auto* action = qobject_cast<QAction*>(sender);
    return action ? plat::MenuItemState::tag(action) : fallback;
}

// ---- validators

bool always(Editor&, Item&)
{
    return true;
}

bool richText(Editor& e, Item&)
{
    return VRL_EditedTextCommands::isRichText(e);
}

bool richTextWithSelection(Editor& e, Item&)
{
    return VRL_EditedTextCommands::isRichText(e) && e.textCursor().hasSelection();
}

// Without a validator a command is for rich text only. One that should also work in the free-text
// editor has to pass `always` or a validator of its own.
void addCommand(
    const char* name, VRL_EditedTextCommands::Run run, VRL_EditedTextCommands::Validate validate = richText)
{
    VRL_EditedTextCommands::add(QLatin1String(name), std::move(run), std::move(validate));
}

void installFontCommands()
{
    addCommand(
        "orderFrontFontPanel",
        [](Editor& e, QObject*) {
            plat::FontManager* manager = plat::FontManager::shared();
            // The panel is told of several fonts only when the families differ; runs of one family
            // in different sizes count as one font.
            QSet<QString> families;
            const Range r = rangeOf(e);
            for (const Run& run : runsIn(e.document(), r))
                families.insert(resolved(run.format, e.document()).family());
            manager->setSelectedFont(selectionFont(e), families.size() > 1);
            manager->setSelectedTextColor(selectionColor(e));
            manager->orderFrontFontPanel();
        },
        always);
    // A change in the font panel: every run converted by it.
    addCommand(
        "changeFont",
        [](Editor& e, QObject*) {
            plat::FontManager* manager = plat::FontManager::shared();
            changeFonts(
                e, [manager](const QFont& f) { return manager->convertFont(f); }, "Set Font");
        },
        always);
    // The font panel's text colour.
    addCommand(
        "changeAttributes",
        [](Editor& e, QObject*) {
            const QVariant color
                = plat::FontManager::shared()->convertAttributes({}).value(QStringLiteral("foregroundColor"));
            // The conversion starts from an empty set of attributes, and only a valid foreground
            // colour in its result is applied. Any other attribute is ignored.
            if (color.canConvert<QColor>() && color.value<QColor>().isValid())
                colorSelection(e, color.value<QColor>());
        },
        always);
    // Bold and Italic: on unless the start of the selection has it already.
    addCommand(
        "addFontTrait",
        [](Editor& e, QObject* sender) {
            const int tag = tagOf(sender, kBoldTag);
            const QTextCharFormat start = formatAtStart(e);
            const QFont font = resolved(start, e.document());
            plat::FontManager* m = plat::FontManager::shared();
            const unsigned trait = tag == kItalicTag ? plat::FontManager::Italic : plat::FontManager::Bold;
            // Decided once, from the first character, and applied to every run. A selection that
            // starts bold and goes on in regular becomes regular throughout, instead of each run
            // being flipped.
            const bool has = tag == kItalicTag ? font.italic() : font.weight() >= QFont::DemiBold;
            changeFonts(
                e,
                [m, trait, has](const QFont& f) {
                    return has ? m->convertFontToNotHaveTrait(f, trait) : m->convertFontToHaveTrait(f, trait);
                },
                tag == kItalicTag ? "Italic" : "Bold");
        },
        [](Editor& e, Item& item) {
            item.setState(stateOf(e, item.tag() == kItalicTag ? isItalic : isBold));
            return true;
        });
    addCommand(
        "modifyFont",
        [](Editor& e, QObject* sender) {
            const double step = tagOf(sender, kBiggerTag) == kSmallerTag ? -1 : 1;
            changeFonts(
                e,
                [step](const QFont& f) {
                    QFont g = f;
                    // A font sized in pixels reports a point size of -1, so 12 stands in as the
                    // starting size. Each run steps from its own size: 10 and 14 become 11 and 15,
                    // held between 1 and 1000.
                    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : 12;
                    g.setPointSizeF(std::clamp(size + step, 1.0, 1000.0));
                    return g;
                },
                step > 0 ? "Bigger" : "Smaller");
        },
        [](Editor& e, Item& item) {
            const QFont f = selectionFont(e);
            return item.tag() == kBiggerTag ? f.pointSizeF() < 1000 : f.pointSizeF() > 1;
        });
    addCommand(
        "underline",
        [](Editor& e, QObject*) {
            // Unlike Bold, this looks at all runs: a partly underlined selection is underlined
            // completely first, and only a fully underlined one loses its line.
            const bool on = stateOf(e, [](const QTextCharFormat& f, const QFont&) {
                return f.fontUnderline();
            }) != Qt::Checked;
            changeCharacters(
                e, [on](QTextCharFormat& f, const QFont&) { f.setFontUnderline(on); }, "Underline");
        },
        [](Editor& e, Item& item) {
            if (!VRL_EditedTextCommands::isRichText(e))
                return false;
            item.setState(
                stateOf(e, [](const QTextCharFormat& f, const QFont&) { return f.fontUnderline(); }));
            return true;
        });

    // Kerning: the font's own pairs, none, or letters set closer or wider.
    addCommand("useStandardKerning", [](Editor& e, QObject*) {
        changeCharacters(
            e,
            [](QTextCharFormat& f, const QFont&) {
                // Clearing the properties, rather than setting them to defaults, lets kerning and
                // spacing come from the font again. Type and value of the spacing go together, as
                // one has no meaning without the other.
                f.clearProperty(QTextFormat::FontKerning);
                f.clearProperty(QTextFormat::FontLetterSpacing);
                f.clearProperty(QTextFormat::FontLetterSpacingType);
            },
            "Kern");
    });
    addCommand("turnOffKerning", [](Editor& e, QObject*) {
        changeCharacters(
            e,
            [](QTextCharFormat& f, const QFont&) {
                f.setFontKerning(false);
                f.clearProperty(QTextFormat::FontLetterSpacing);
                f.clearProperty(QTextFormat::FontLetterSpacingType);
            },
            "Kern");
    });
    for (const auto& [name, step] :
        { std::pair { "tightenKerning", -kKernStep }, { "loosenKerning", kKernStep } }) {
        // The step is copied into the lambda, which lives on in the command table after this loop
        // has ended.
        addCommand(name, [step = step](Editor& e, QObject*) {
            changeCharacters(
                e,
                [step](QTextCharFormat& f, const QFont& font) {
                    // The spacing is a share of the letters' width: a spacing
                    // in points would be lost where text is laid out in page
                    // points.
                    const double advance
                        = QFontMetricsF(font, VRL_TextBox::pageLayoutDevice()).averageCharWidth();
                    // A share of 0 is the font's own spacing (100 %).
                    const double now
                        = f.fontLetterSpacingType() == QFont::PercentageSpacing && f.fontLetterSpacing() > 0
                        ? f.fontLetterSpacing()
                        : 100.0;
                    // A font without a usable width would make the division below meaningless, so
                    // the run is left as it is.
                    if (advance <= 0)
                        return;
                    f.setFontKerning(true);
                    f.setFontLetterSpacingType(QFont::PercentageSpacing);
                    // With an average width of 6, half a point is 0.5 * 100 / 6, about 8.3:
                    // loosening goes from 100 to 108.3 percent and tightening to 91.7. The floor
                    // of 10 also keeps the value above 0, which is read as no spacing at the next
                    // step.
                    f.setFontLetterSpacing(std::max(10.0, now + step * 100 / advance));
                },
                "Kern");
        });
    }

    // Ligatures: the font's usual ones, or none where the script does not
    // need them (a script that is written with its ligatures keeps them).
    addCommand("useStandardLigatures", [](Editor& e, QObject*) {
        changeCharacters(
            e, [](QTextCharFormat& f, const QFont&) { f.clearProperty(QTextFormat::FontStyleStrategy); },
            "Ligature");
    });
    addCommand("turnOffLigatures", [](Editor& e, QObject*) {
        changeCharacters(
            e,
            [](QTextCharFormat& f, const QFont&) {
                // The flag is added to the strategy already there, so other preferences of the run
                // are kept.
                f.setFontStyleStrategy(QFont::StyleStrategy(f.fontStyleStrategy() | QFont::PreferNoShaping));
            },
            "Ligature");
    });
    addCommand(
        "useAllLigatures", [](Editor&, QObject*) {}, [](Editor&, Item&) { return false; });

    // Baseline.
    addCommand(
        "unscript",
        [](Editor& e, QObject*) {
            changeCharacters(
                e,
                [](QTextCharFormat& f, const QFont&) {
                    f.clearProperty(QTextFormat::TextVerticalAlignment);
                    f.clearProperty(QTextFormat::TextBaselineOffset);
                },
                "Use Default Baseline");
        },
        richText);
    for (const auto& [name, alignment] : { std::pair { "superscript", QTextCharFormat::AlignSuperScript },
             { "subscript", QTextCharFormat::AlignSubScript } }) {
        addCommand(
            name,
            [alignment = alignment](Editor& e, QObject*) {
                changeCharacters(
                    e,
                    [alignment](QTextCharFormat& f, const QFont&) {
                        // A raised or lowered baseline is dropped first, so that the two kinds of
                        // shift do not add up. Raise and Lower do the reverse and set the
                        // alignment back to normal.
                        f.clearProperty(QTextFormat::TextBaselineOffset);
                        f.setVerticalAlignment(alignment);
                    },
                    alignment == QTextCharFormat::AlignSuperScript ? "Superscript" : "Subscript");
            },
            [alignment = alignment](Editor& e, Item& item) {
                if (!VRL_EditedTextCommands::isRichText(e))
                    return false;
                item.setState(stateOf(e, [alignment](const QTextCharFormat& f, const QFont&) {
                    return f.verticalAlignment() == alignment;
                }));
                return true;
            });
    }
    for (const auto& [name, step] :
        { std::pair { "raiseBaseline", kBaselineStep }, { "lowerBaseline", -kBaselineStep } }) {
        addCommand(name, [step = step](Editor& e, QObject*) {
            changeCharacters(
                e,
                [step](QTextCharFormat& f, const QFont& font) {
                    // The offset is kept as a share of the font's size.
                    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
                    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
                    // The offset is a percentage: one point at size 12 is about 8.3, at size 24
                    // about 4.2. Repeated steps add up, and an opposite step at the same size
                    // cancels one.
                    f.setBaselineOffset(f.baselineOffset() + step * 100.0 / size);
                },
                step > 0 ? "Raise" : "Lower");
        });
    }

    // Colours.
    addCommand(
        "orderFrontColorPanel",
        [](Editor& e, QObject*) {
            plat::ColorPanel* panel = plat::ColorPanel::shared();
            // The panel shows the selection's colour (text without one of
            // its own is black).
            const QTextCharFormat f = formatAtStart(e);
            panel->setColor(
                f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black));
            panel->orderFront();
        },
        always);
    addCommand(
        "changeColor",
        [](Editor& e, QObject* sender) {
            // The colour is read from the sender, so the command does nothing when sent by
            // anything but a colour panel.
            if (auto* panel = qobject_cast<plat::ColorPanel*>(sender))
                colorSelection(e, panel->color());
        },
        always);

    // Copy Style and Paste Style: the character format at the selection.
    addCommand(
        "copyFont", [](Editor& e, QObject*) { copiedStyle() = formatAtStart(e); }, always);
    addCommand(
        "pasteFont",
        [](Editor& e, QObject*) {
            if (!copiedStyle())
                return;
            QTextCharFormat style = *copiedStyle();
            if (!VRL_EditedTextCommands::isRichText(e)) {
                // One font and colour for the whole annotation.
                QTextCharFormat plain;
                // Only font and text colour are carried over to plain text; backgrounds, links and
                // other properties of the copied style stay behind. Gaps in the font are filled
                // from the application's default font.
                plain.setFont(resolved(style, nullptr), QTextCharFormat::FontPropertiesAll);
                if (style.hasProperty(QTextFormat::ForegroundBrush))
                    plain.setForeground(style.foreground());
                style = plain;
            }
            changeCharacters(
                e,
                [style](QTextCharFormat& f, const QFont&) {
                    // The style replaces the run's format as a whole, so the link has to be saved
                    // beforehand and put back.
                    const QTextCharFormat keep = f;
                    f = style;
                    // Links stay where they are.
                    if (keep.isAnchor()) {
                        f.setAnchor(true);
                        f.setAnchorHref(keep.anchorHref());
                    }
                },
                "Paste Style");
        },
        [](Editor&, Item&) { return copiedStyle().has_value(); });
}

void installTextCommands()
{
    const struct
    {
        const char* name;
        int alignment;
    } alignments[] = {
        { "alignTextLeft", plat::ParagraphStyle::Left },
        { "alignTextCenter", plat::ParagraphStyle::Center },
        { "alignJustified", plat::ParagraphStyle::Justified },
        { "alignTextRight", plat::ParagraphStyle::Right },
    };
    for (const auto& a : alignments) {
        // For plain text the validator compares alignment numbers, so which items are refused
        // depends on the order of the ParagraphStyle values. Renumbering them would enable or
        // disable different items.
        addCommand(
            a.name, [alignment = a.alignment](Editor& e, QObject*) { align(e, alignment); },
            [alignment = a.alignment](Editor& e, Item& item) {
                // The free-text annotation refuses justified text.
                if (!VRL_EditedTextCommands::isRichText(e) && alignment > plat::ParagraphStyle::Center)
                    return false;
                item.setState(alignmentState(e, alignment));
                return true;
            });
    }

    const struct
    {
        const char* paragraph;
        const char* selection;
        Qt::LayoutDirection direction;
    } directions[] = {
        { "makeBaseWritingDirectionNatural", "makeTextWritingDirectionNatural", Qt::LayoutDirectionAuto },
        { "makeBaseWritingDirectionLeftToRight", "makeTextWritingDirectionLeftToRight", Qt::LeftToRight },
        { "makeBaseWritingDirectionRightToLeft", "makeTextWritingDirectionRightToLeft", Qt::RightToLeft },
    };
    for (const auto& d : directions) {
        const Qt::LayoutDirection direction = d.direction;
        addCommand(
            d.paragraph,
            [direction](Editor& e, QObject*) {
                changeParagraphs(
                    e,
                    [direction](QTextBlockFormat& f) {
                        // Natural is stored as no property at all. The validator below reads a
                        // missing property as Auto in the same way, and the tick depends on the
                        // two agreeing.
                        if (direction == Qt::LayoutDirectionAuto)
                            f.clearProperty(QTextFormat::LayoutDirection);
                        else
                            f.setLayoutDirection(direction);
                    },
                    "Set Writing Direction");
            },
            [direction](Editor& e, Item& item) {
                if (!VRL_EditedTextCommands::isRichText(e))
                    return false;
                // The tick follows the paragraph holding the cursor, even when the selection
                // touches several; there is no mixed state here.
                const QTextBlockFormat f = e.textCursor().blockFormat();
                const Qt::LayoutDirection now = f.hasProperty(QTextFormat::LayoutDirection)
                    ? f.layoutDirection()
                    : Qt::LayoutDirectionAuto;
                item.setState(now == direction ? Qt::Checked : Qt::Unchecked);
                return true;
            });
        // Natural turns into no value, the form setSelectionDirection() takes and
        // selectionDirection() returns, so the validator can compare the two directly.
        const std::optional<Qt::LayoutDirection> embedding
            = direction == Qt::LayoutDirectionAuto ? std::nullopt : std::optional(direction);
        addCommand(
            d.selection, [embedding](Editor& e, QObject*) { setSelectionDirection(e, embedding); },
            [embedding](Editor& e, Item& item) {
                if (!richTextWithSelection(e, item))
                    return false;
                item.setState(selectionDirection(e) == embedding ? Qt::Checked : Qt::Unchecked);
                return true;
            });
    }

    addCommand(
        "toggleRuler", [](Editor& e, QObject*) { e.setRulerShown(!e.rulerShown()); },
        [](Editor& e, Item& item) {
            // The title is set before the result is returned, so it names the right action even
            // when plain text disables the item.
            item.setTitle(plat::tr("MainMenu", e.rulerShown() ? "Hide Ruler" : "Show Ruler"));
            return VRL_EditedTextCommands::isRichText(e);
        });
    addCommand(
        "copyRuler", [](Editor& e, QObject*) { copiedRuler() = rulerOf(e.textCursor().blockFormat()); });
    addCommand(
        "pasteRuler",
        [](Editor& e, QObject*) {
            if (!copiedRuler())
                return;
            const QTextBlockFormat ruler = *copiedRuler();
            changeParagraphs(
                e,
                [ruler](QTextBlockFormat& f) {
                    // The paragraph's own ruler gives way to the one copied.
                    for (int property : kRulerProperties)
                        f.clearProperty(property);
                    // Merging writes only the properties the copy holds, which is why the old ones
                    // are cleared first: a copied ruler without tabs would otherwise leave the
                    // paragraph's old tabs in place.
                    f.merge(ruler);
                },
                "Paste Ruler");
        },
        [](Editor& e, Item& item) { return copiedRuler().has_value() && richText(e, item); });
}

} // namespace

QTextCharFormat selectionFormat(const VRL_TextBoxEditor& editor)
{
    return formatAtStart(editor);
}

QFont selectionFont(const VRL_TextBoxEditor& editor)
{
    return resolved(formatAtStart(editor), editor.document());
}

QColor selectionColor(const VRL_TextBoxEditor& editor)
{
    const QTextCharFormat format = formatAtStart(editor);
    // A foreground without a brush style paints nothing and has no colour to report, so it is
    // treated like a missing one: the editor's palette supplies the text colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        return format.foreground().color();
    return editor.palette().color(QPalette::Text);
}

void colorSelection(VRL_TextBoxEditor& editor, const QColor& color)
{
    changeCharacters(
        editor,
        [color](QTextCharFormat& f, const QFont&) {
            // An invalid colour stands for no colour and is stored as transparent, an explicit
            // property that replaces the run's former colour.
            f.setForeground(color.isValid() ? color : QColor(Qt::transparent));
        },
        "Set Text Color");
}

void install()
{
    // Later calls do nothing. Without the guard each call would register the commands again and
    // add another selection observer.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installFontCommands();
    installTextCommands();
    // The font panel shows the font where the user is in the text.
    VRL_EditedTextCommands::addSelectionObserver([](Editor& e) {
        plat::FontManager* manager = plat::FontManager::shared();
        const plat::FontPanel* panel = manager->fontPanel(false);
        // The panel may not exist yet, hence the null check. An editor without the focus must not
        // overwrite the font and colour shown for the text the user is working in.
        if (panel && panel->isVisible() && e.hasFocus()) {
            manager->setSelectedFont(selectionFont(e));
            manager->setSelectedTextColor(selectionColor(e));
        }
    });
}

} // namespace VRL_TextFormatCommands
