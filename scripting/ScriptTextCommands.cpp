// The text commands of pages and documents: select text by characters,
// words, lines or occurrences, and mark the selection up as highlight,
// strike-out or underline (one annotation per selected line, each added
// through the document's undoable add).
#include "commands/TextMarkup.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjects.h"

namespace VRL_ScriptCommands {

namespace {

using Range = std::pair<qint64, qint64>;

// The mark-up kinds of the commands: the command's type (0 highlight, 1
// strike-out, 2 underline), the mark-up tool that makes it, and its colour
// when the script names none.
struct MarkupKind
{
    int type;
    int tool;
    Qt::GlobalColor color;
};
// The type and tool numbers do not run in the same order: strike-out is type 1 but tool 2,
// underline type 2 but tool 1. Passing one where the other is expected would swap these two kinds
// and still look right for highlight, where both are 0.
constexpr MarkupKind kHighlight { 0, 0, Qt::yellow };
constexpr MarkupKind kStrikethrough { 1, 2, Qt::blue };
constexpr MarkupKind kUnderline { 2, 1, Qt::red };

// An empty selection becomes null for the script. Otherwise the text is that of the whole
// selection, while the bounds cover its first page only, as rectangles of different pages share no
// coordinates.
QJSValue selectionValue(VRL_ScriptEngine& engine, PDFVarnelDocument* document, const plat::PDFSelection& s)
{
    if (s.isEmpty())
        return QJSValue(QJSValue::NullValue);
    const auto pages = s.pages();
    std::optional<QRectF> bounds;
    if (!pages.empty())
        bounds = s.boundsForPage(pages.front().get());
    return engine.wrap(new VRL_ScriptSelection(&engine, document, s.string(), bounds));
}

// One selection part per occurrence of the text on the page.
void addOccurrences(
    plat::PDFSelection& into, const std::shared_ptr<plat::PDFPage>& page, const QString& needle)
{
    for (qint64 at : occurrenceOffsets(page->string(), needle))
        into.addSelection(page->selectionForRange(at, needle.size()));
}

// "occurrences" takes precedence over the arguments that pageTextRange reads. The range's second
// number is exclusive: 4 and 9 select five characters from offset 4. If nothing matches, the empty
// selection is still set, which clears the previous one, and the script gets null.
QJSValue selectTextOnPage(Call& call)
{
    auto& receiver = static_cast<VRL_ScriptPage&>(call.receiver);
    PDFVarnelDocument* document = receiver.document();
    const auto page = receiver.page();
    if (!document || !page) {
        call.engine.raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The page is no longer open."));
        return {};
    }
    plat::PDFSelection selection;
    if (call.arguments.contains(QStringLiteral("occurrences"))) {
        addOccurrences(selection, page, call.arguments.value(QStringLiteral("occurrences")).toString());
    } else if (const auto range = pageTextRange(page->string(), call.arguments)) {
        selection = page->selectionForRange(range->first, range->second - range->first);
    }
    setCurrentSelection(document, selection);
    // Reads the selection back from the document, so the script sees what the document really
    // holds.
    return selectionValue(call.engine, document, currentSelection(document));
}

// Selects across pages by treating their texts as one run of characters. Unlike the page command
// it answers undefined; the result is found only in the document's current selection.
QJSValue selectTextInDocument(Call& call)
{
    auto& receiver = static_cast<VRL_ScriptDocument&>(call.receiver);
    PDFVarnelDocument* document = receiver.document();
    const auto pdf = document ? document->sourcePDFDocument() : nullptr;
    if (!pdf) {
        call.engine.raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The document has no pages."));
        return {};
    }
    plat::PDFSelection selection;
    const QVariantMap& args = call.arguments;
    if (args.contains(QStringLiteral("occurrences"))) {
        const QString needle = args.value(QStringLiteral("occurrences")).toString();
        // The document's search passes over white space before a match, so a
        // text that begins with it is never found there.
        if (!needle.isEmpty() && !needle.front().isSpace())
            for (qint64 i = 0; i < pdf->pageCount(); ++i)
                if (const auto page = pdf->pageAtIndex(i))
                    addOccurrences(selection, page, needle);
        setCurrentSelection(document, selection);
        return {};
    }
    QList<qint64> lengths;
    qint64 total = 0;
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        const auto page = pdf->pageAtIndex(i);
        // A missing page counts as length 0, which keeps the list's indices equal to the page
        // indices.
        lengths << (page ? page->string().size() : 0);
        total += lengths.last();
    }
    // A start given as the only argument selects through to the end of the document. An end
    // without a start selects from the first character, as s stays 0.
    const bool alone = args.size() == 1;
    qint64 s = 0;
    qint64 e = 0;
    if (args.contains(QStringLiteral("startCharacter"))) {
        // Script positions count from 1 and include the end; s and e count from 0 with e
        // exclusive. Only the start is shifted: characters 3 to 5 become s = 2 and e = 5, three
        // characters.
        s = args.value(QStringLiteral("startCharacter")).toLongLong() - 1;
        if (alone)
            e = total;
    }
    if (args.contains(QStringLiteral("endCharacter")))
        e = args.value(QStringLiteral("endCharacter")).toLongLong();
    // An end past the last character is cut back to it. A start of 0 gives s = -1, and a start
    // beyond the end gives e <= s; both select nothing.
    e = std::min(e, total);
    if (s >= 0 && e > s) {
        qint64 before = 0;
        for (qint64 i = 0; i < lengths.size(); ++i) {
            const qint64 end = before + lengths.at(i);
            // before never exceeds s here, so the first page whose end lies past s holds the
            // start. That page has text, so it exists and needs no null check. With pages of 10
            // and 20 characters, s = 7 and e = 15 take 3 characters from the first page and extend
            // the selection by the remaining 5.
            if (end > s) {
                const auto page = pdf->pageAtIndex(i);
                selection = page->selectionForRange(s - before, std::min(e, end) - s);
                if (e > end)
                    selection.extendSelectionAtEnd(e - end);
                break;
            }
            before = end;
        }
    }
    setCurrentSelection(document, selection);
    return {};
}

// Makes one mark-up annotation per line of the current selection that lies
// on the page (every line when page is null); answers the last one made.
std::shared_ptr<plat::PDFAnnotation> markUp(PDFVarnelDocument& document,
    const std::shared_ptr<plat::PDFPage>& onlyPage, const MarkupKind& kind, const QColor& color)
{
    const plat::PDFSelection selection = currentSelection(&document);
    std::shared_ptr<plat::PDFAnnotation> last;
    if (selection.isEmpty())
        return last;
    plat::UndoManager* um = document.undoManager();
    for (const plat::PDFSelection& line : selection.selectionsByLine()) {
        const auto pages = line.pages();
        // A line belongs to the first page it reports; with onlyPage set, lines of other pages are
        // passed over.
        if (pages.empty() || (onlyPage && pages.front() != onlyPage))
            continue;
        const auto& page = pages.front();
        const QRectF bounds = line.boundsForPage(page.get());
        if (bounds.isEmpty())
            continue;
        auto annotation
            = VRL_makeMarkupAnnotation(VRL_MarkupPiece { page, { bounds }, bounds }, kind.tool, true);
        if (!annotation)
            continue;
        annotation->setColor(color);
        // Each line is added on its own, so a line skipped above does not affect the others.
        document.undoableAddAnnotation(annotation, page, false);
        last = annotation;
    }
    // Names the action only if something was added, and not during an undo or redo, where it would
    // rename the step being undone or redone.
    if (last && um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(
            plat::tr(plat::kDefaultStringsTable, "%1 selection").arg(VRL_markupKindName(kind.tool)));
    if (last)
        document.setCanvasNeedsDisplay();
    return last;
}

// A missing or null markupColor falls back to the kind's own colour. Text that is no colour raises
// an error and gives nullopt, on which both handlers leave the document unmarked.
std::optional<QColor> markupColor(Call& call, const MarkupKind& kind)
{
    const QVariant value = call.arguments.value(QStringLiteral("markupColor"));
    if (!value.isValid() || value.isNull())
        return QColor(kind.color);
    const QColor color(value.toString());
    if (!color.isValid()) {
        call.engine.raise(
            VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Not a colour: %1").arg(value.toString()));
        return std::nullopt;
    }
    return color;
}

// kind is captured by value because the handler is kept and called long after this function has
// returned. The script receives the annotation of the last line marked, or null when no line was.
Handler pageMarkup(MarkupKind kind)
{
    return [kind](Call& call) -> QJSValue {
        auto& receiver = static_cast<VRL_ScriptPage&>(call.receiver);
        PDFVarnelDocument* document = receiver.document();
        const auto color = markupColor(call, kind);
        if (!document || !receiver.page() || !color)
            return {};
        const auto last = markUp(*document, receiver.page(), kind, *color);
        return last ? call.engine.wrap(new VRL_ScriptAnnotation(&call.engine, document, last))
                    : QJSValue(QJSValue::NullValue);
    };
}

// Passes no page, so lines on every page are marked, and answers undefined rather than an
// annotation.
Handler documentMarkup(MarkupKind kind)
{
    return [kind](Call& call) -> QJSValue {
        auto& receiver = static_cast<VRL_ScriptDocument&>(call.receiver);
        const auto color = markupColor(call, kind);
        if (receiver.document() && color)
            markUp(*receiver.document(), nullptr, kind, *color);
        return {};
    };
}

} // namespace

// The same command name appears once per receiver type with its own handler. The handlers cast the
// receiver with static_cast, unchecked, so the type in the first column must match the class the
// handler expects.
QList<Command> textCommands()
{
    const QString page = QStringLiteral("page");
    const QString document = QStringLiteral("document");
    return {
        { page, QStringLiteral("selectText"), selectTextOnPage },
        { document, QStringLiteral("selectText"), selectTextInDocument },
        { page, QStringLiteral("highlight"), pageMarkup(kHighlight) },
        { page, QStringLiteral("strikethrough"), pageMarkup(kStrikethrough) },
        { page, QStringLiteral("underline"), pageMarkup(kUnderline) },
        { document, QStringLiteral("highlight"), documentMarkup(kHighlight) },
        { document, QStringLiteral("strikethrough"), documentMarkup(kStrikethrough) },
        { document, QStringLiteral("underline"), documentMarkup(kUnderline) },
    };
}

} // namespace VRL_ScriptCommands
