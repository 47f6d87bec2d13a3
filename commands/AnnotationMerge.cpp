/*
 * Copies the annotations of other PDF files onto the pages with the same index in the open
 * document. mergeAnnotations opens the files one at a time and passes each annotation of a
 * matching page to recreatedAnnotation, which builds a new object by class name and returns null
 * for what it does not carry over. Buttons and links send their actions through recreatedAction,
 * and destinations are moved by movedDestination, which finds pages through the caller's
 * PageAtIndex. The adding runs inside VRL_LongRun::onMain blocks, and cancelling is checked
 * between files and between pages.
 */
#include "commands/DocumentImports.h"
#include "commands/ImportedPDF.h"
#include "commands/LongRun.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationStamp.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationInk.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationStamp.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"

namespace VRL_DocumentImports {

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// Addresses a merged link or button may open: the web and mail. Anything
// else (scripts, files, launched programs) stays behind.
bool isOpenableAddress(const QUrl& url)
{
    // The scheme is compared in lower case, and a relative address is refused because its scheme
    // is empty.
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("mailto"), QStringLiteral("ftp") };
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

// A destination of the other file moved to the page of the same index here.
plat::PDFDestination movedDestination(const plat::PDFDestination& other, const PageAtIndex& pageAt)
{
    // A destination on page index 4 of the other file comes back on page index 4 here. If it has
    // no page, or pageAt finds none at that index, the result is an empty destination, which
    // callers can detect with isValid().
    const auto page = other.page();
    const qint64 index = page ? page->index() : -1;
    const auto here = index >= 0 ? pageAt(index) : nullptr;
    return here ? other.onPage(here) : plat::PDFDestination();
}

// Bounds are not copied here because each new annotation receives them in its constructor. An
// invalid colour means the source has none, so the copy keeps its own default instead of being
// given an invalid one.
void copyCommon(const plat::PDFAnnotation& from, plat::PDFAnnotation& to)
{
    to.setContents(from.contents());
    to.setBorder(from.border());
    if (const QColor color = from.color(); color.isValid())
        to.setColor(color);
    to.setShouldDisplay(from.shouldDisplay());
    to.setShouldPrint(from.shouldPrint());
    to.setModificationDate(from.modificationDate());
    to.setUserName(from.userName());
}

// Adds what form widgets have beyond copyCommon, which callers run first. The field name is taken
// over unchanged, even if this document already has a field with that name.
void copyWidget(const plat::PDFAnnotationWidget& from, plat::PDFAnnotationWidget& to)
{
    to.setFont(from.font());
    if (const QColor color = from.fontColor(); color.isValid())
        to.setFontColor(color);
    if (const QColor color = from.backgroundColor(); color.isValid())
        to.setBackgroundColor(color);
    to.setFieldName(from.fieldName());
}

// Gives null when the object is not a T. Callers test for it because they choose T from a class
// name string, which does not prove the C++ type.
template <class T> const T* as(const plat::PDFAnnotation& a)
{
    return dynamic_cast<const T*>(&a);
}

} // namespace

// Builds a new action instead of sharing the other file's object. Null means there was no action,
// its type is not handled here, or its address is one isOpenableAddress refuses.
std::shared_ptr<plat::PDFAction> recreatedAction(const plat::PDFAction* other, const PageAtIndex& pageAt)
{
    if (!other)
        return nullptr;
    // The action is made even when the target page has no counterpart here; its destination is
    // then empty.
    if (const auto* goTo = dynamic_cast<const plat::PDFActionGoTo*>(other))
        return std::make_shared<plat::PDFActionGoTo>(movedDestination(goTo->destination(), pageAt));
    if (const auto* named = dynamic_cast<const plat::PDFActionNamed*>(other))
        return std::make_shared<plat::PDFActionNamed>(named->name());
    // Its target lies in a further file, so there is no page to look up here and the action is
    // copied whole.
    if (const auto* remote = dynamic_cast<const plat::PDFActionRemoteGoTo*>(other))
        return std::make_shared<plat::PDFActionRemoteGoTo>(*remote);
    if (const auto* reset = dynamic_cast<const plat::PDFActionResetForm*>(other)) {
        auto action = std::make_shared<plat::PDFActionResetForm>();
        // The list and the flag travel together, because the flag decides whether the listed
        // fields are the ones cleared or the ones spared.
        action->setFields(reset->fields());
        action->setFieldsIncludedAreCleared(reset->fieldsIncludedAreCleared());
        return action;
    }
    if (const auto* url = dynamic_cast<const plat::PDFActionURL*>(other))
        return isOpenableAddress(url->url()) ? std::make_shared<plat::PDFActionURL>(url->url()) : nullptr;
    return nullptr;
}

// Returns a new annotation that is not yet on a page; the caller adds it. Null means the kind is
// not handled, the object does not match its class name, or a link leads nowhere here.
std::shared_ptr<plat::PDFAnnotation> recreatedAnnotation(
    const plat::PDFAnnotation& other, const PageAtIndex& pageAt)
{
    const QString kind = other.platformClassName();
    const QRectF bounds = other.bounds();
    if (kind == QLatin1String("PDFAnnotationText")) {
        const auto* from = as<plat::PDFAnnotationText>(other);
        if (!from)
            return nullptr;
        auto note = std::make_shared<VRL_PDFAnnotationText>(bounds);
        copyCommon(other, *note);
        note->setIconType(from->iconType());
        return note;
    }
    if (kind == QLatin1String("PDFAnnotationFreeText")) {
        const auto* from = as<plat::PDFAnnotationFreeText>(other);
        if (!from)
            return nullptr;
        auto text = std::make_shared<VRL_PDFAnnotationFreeText>(bounds);
        copyCommon(other, *text);
        text->setAlignment(from->alignment());
        text->setFont(from->font());
        if (const QColor color = from->fontColor(); color.isValid())
            text->setFontColor(color);
        return text;
    }
    if (kind == QLatin1String("PDFAnnotationButtonWidget")) {
        const auto* from = as<plat::PDFAnnotationButtonWidget>(other);
        if (!from)
            return nullptr;
        auto button = std::make_shared<VRL_PDFAnnotationButtonWidget>(bounds, from->controlType());
        copyCommon(other, *button);
        copyWidget(*from, *button);
        button->setControlType(from->controlType());
        button->setCaption(from->caption());
        button->setOnStateValue(from->onStateValue());
        button->setAllowsToggleToOff(from->allowsToggleToOff());
        button->setState(from->state());
        // A refused action costs the button only its mouse-up behaviour; the button itself is
        // still copied. Links differ: without a usable target they are dropped.
        if (const auto action = recreatedAction(from->mouseUpAction().get(), pageAt))
            button->setMouseUpAction(action);
        return button;
    }
    if (kind == QLatin1String("PDFAnnotationSquare") || kind == QLatin1String("PDFAnnotationCircle")) {
        // Squares and circles share a base class that holds the interior colour, so one cast
        // serves both and only the construction differs.
        const auto* from = as<plat::PDFAnnotationShape>(other);
        if (!from)
            return nullptr;
        std::shared_ptr<plat::PDFAnnotationShape> shape;
        if (kind == QLatin1String("PDFAnnotationSquare"))
            shape = std::make_shared<VRL_PDFAnnotationSquare>(bounds);
        else
            shape = std::make_shared<VRL_PDFAnnotationCircle>(bounds);
        copyCommon(other, *shape);
        if (const QColor color = from->interiorColor(); color.isValid())
            shape->setInteriorColor(color);
        return shape;
    }
    if (kind == QLatin1String("PDFAnnotationLine")) {
        const auto* from = as<plat::PDFAnnotationLine>(other);
        if (!from)
            return nullptr;
        auto line = std::make_shared<VRL_PDFAnnotationLine>(bounds);
        copyCommon(other, *line);
        if (const QColor color = from->interiorColor(); color.isValid())
            line->setInteriorColor(color);
        // The end points are read in page space and passed with the source's bounds, so the line
        // keeps its position on the new page.
        line->setPointsAndBounds(from->startPointInPageSpace(), from->endPointInPageSpace(), bounds);
        line->setStartLineStyle(from->startLineStyle());
        line->setEndLineStyle(from->endLineStyle());
        return line;
    }
    if (kind == QLatin1String("PDFAnnotationChoiceWidget")) {
        const auto* from = as<plat::PDFAnnotationChoiceWidget>(other);
        if (!from)
            return nullptr;
        auto choice = std::make_shared<VRL_PDFAnnotationChoiceWidget>(bounds, from->isListChoice());
        copyCommon(other, *choice);
        copyWidget(*from, *choice);
        choice->setIsListChoice(from->isListChoice());
        // The choices go in before the string value, the same order addChoiceAnnotation uses.
        choice->setChoices(from->choices());
        choice->setStringValue(from->stringValue());
        return choice;
    }
    if (kind == QLatin1String("PDFAnnotationInk")) {
        const auto* from = as<plat::PDFAnnotationInk>(other);
        if (!from)
            return nullptr;
        auto ink = std::make_shared<VRL_PDFAnnotationInk>(bounds);
        copyCommon(other, *ink);
        // The paths need no shift, because the new annotation has the same bounds as the source.
        ink->setPaths(from->paths());
        return ink;
    }
    if (kind == QLatin1String("PDFAnnotationStamp")) {
        const auto* from = as<plat::PDFAnnotationStamp>(other);
        if (!from)
            return nullptr;
        // The stamp is rebuilt from its name, bounds and common properties; nothing else of the
        // source stamp is read.
        auto stamp = std::make_shared<VRL_AnnotationStamp>(bounds, from->name());
        copyCommon(other, *stamp);
        return stamp;
    }
    if (kind == QLatin1String("PDFAnnotationLink")) {
        // A link comes along when it leads somewhere here: a page of this
        // document, or a web or mail address.
        const auto* from = as<plat::PDFAnnotationLink>(other);
        if (!from)
            return nullptr;
        auto link = std::make_shared<VRL_PDFAnnotationLink>(bounds);
        // A valid destination takes precedence, and the mouse-up action is looked at only without
        // one. If the destination's page has no counterpart here, the link is dropped without
        // trying the action.
        if (const plat::PDFDestination dest = from->destination(); dest.isValid()) {
            const plat::PDFDestination moved = movedDestination(dest, pageAt);
            if (!moved.isValid())
                return nullptr;
            link->setDestination(moved);
        } else if (const auto action = recreatedAction(from->mouseUpAction().get(), pageAt);
                   action && dynamic_cast<const plat::PDFActionURL*>(action.get())) {
            // The static_cast relies on the dynamic_cast in the condition above, which lets only
            // address actions through.
            link->setURL(static_cast<const plat::PDFActionURL&>(*action).url());
        } else {
            // Reached when there is no action, when it was refused, or when it is of another type,
            // such as a named action.
            return nullptr;
        }
        // Links skip copyCommon: only border and colour come across, not contents, user name, date
        // or the display and print flags.
        link->setBorder(from->border());
        if (const QColor color = from->color(); color.isValid())
            link->setColor(color);
        return link;
    }
    return nullptr;
}

// Files that cannot be opened go into the outcome's failures and the run continues. Cancelling
// stops the loops but keeps what was added so far, and the outcome says so.
VRL_ImportOutcome mergeAnnotations(PDFVarnelDocument& document, const QStringList& paths)
{
    VRL_ImportOutcome outcome;
    // The progress total is the number of paths, one step for each file, however many pages a file
    // has.
    VRL_LongRun run(document, VRL_LongRun::Kind::Import, tr("Merging Annotations"),
        tr("Finished Merging Annotations"), double(paths.size()));
    run.watchFailures(outcome.failures);
    run.setActionName(tr("Merge annotations"));
    // Looks pages up in the receiving document, not in the file being read, which is what turns a
    // foreign page index into a local page.
    const PageAtIndex pageAt = [&](qint64 index) -> std::shared_ptr<plat::PDFPage> {
        return document.objectInPagesAtIndex(index);
    };
    // Files are taken last to first. The index is signed, so it can reach -1 and end the loop, and
    // an empty list never enters it.
    for (qsizetype f = paths.size() - 1; f >= 0; --f) {
        if (run.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        // Counted before the file is examined, so skipped and failed files also move the progress
        // along.
        VRL_LongRun::onMain([&] { document.progress()->incrementProgressBy(1); });
        const QString& path = paths.at(f);
        // Files of another kind are passed over without a failure entry, and filesMet does not
        // count them.
        if (kindOfFile(path) != FileKind::PDF)
            continue;
        const OpenedPDF opened = openPDF(path);
        if (!opened.document) {
            outcome.failures << opened.failure;
            continue;
        }
        ++outcome.filesMet;
        const VRL_PDFDocument& other = *opened.document;
        int met = 0;
        for (qint64 i = 0; i < other.pageCount(); ++i) {
            if (run.cancelled()) {
                outcome.cancelled = true;
                break;
            }
            const auto source = other.pageAtIndex(i);
            if (!source)
                break;
            const auto annotations = source->annotations();
            // Set inside the block below when this document has a page at index i. Merging a
            // 10-page file into a 4-page document copies pages 0 to 3; at index 4 the flag stays
            // false and the page loop ends for that file.
            bool matched = false;
            // The block writes to locals by reference and matched is read right after it, so this
            // depends on onMain finishing the block before it returns.
            VRL_LongRun::onMain([&] {
                const auto page = document.objectInPagesAtIndex(i);
                if (!page)
                    return;
                matched = true;
                for (const auto& annotation : annotations) {
                    // Annotations that yield null are left out, and objectsAdded counts only the
                    // copies made, summed over all files.
                    if (const auto copy = recreatedAnnotation(*annotation, pageAt)) {
                        document.undoableNoFeedbackAddAnnotation(copy, page, true);
                        ++outcome.objectsAdded;
                    }
                }
                // Called once per page after its last copy, so a listener sees the page with all
                // of them in place.
                if (const auto& changed = document.editingHooks().annotationsChangedOnPage)
                    changed(*page);
            });
            if (!matched)
                break;
            met += int(annotations.size());
            document.progress()->setProgressText(tr("Annotations merged %1").arg(met));
        }
        // The break on cancelling inside the page loop leaves only that loop, so the flag is
        // tested again here to stop before the next file.
        if (outcome.cancelled)
            break;
    }
    // Runs after a cancelled merge too, because pages merged before the stop still have to be laid
    // out and drawn.
    VRL_LongRun::onMain([&] {
        document.setCanvasNeedsDisplay();
        document.layoutDocumentView();
    });
    return outcome;
}

} // namespace VRL_DocumentImports
