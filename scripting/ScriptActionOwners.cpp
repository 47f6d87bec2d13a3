/*
 * Finds who holds a given action or outline item by walking the engine's open documents afresh on
 * each call. Both public functions only supply tests that compare object addresses, and one shared
 * search applies them to the pages' annotations and then to the outline. The search stops at the
 * first match and returns it with its document. With no match the result is an empty owner, which
 * converts to false.
 */
#include "scripting/ScriptActionOwners.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "scripting/ScriptEngine.h"

#include <functional>

namespace {

using AnnotationTest = std::function<bool(const plat::PDFAnnotation&)>;
using OutlineTest = std::function<bool(const plat::PDFOutline&)>;

// The first descendant of the item (depth-first, an item before its
// children) that passes the test.
std::shared_ptr<plat::PDFOutline> findItem(
    const std::shared_ptr<plat::PDFOutline>& parent, const OutlineTest& test)
{
    // The test on parent is part of the loop condition, so a document without an outline, or a
    // null child passed down by the recursion, yields no match.
    for (qint64 i = 0; parent && i < parent->numberOfChildren(); ++i) {
        const auto child = parent->childAtIndex(i);
        if (child && test(*child))
            return child;
        if (auto found = findItem(child, test))
            return found;
    }
    return nullptr;
}

// An empty annotationOwns skips the pages altogether, but itemOwns must hold a callable, since
// findItem calls it for each item it meets.
VRL_ActionOwner findOwner(
    const VRL_ScriptEngine& engine, const AnnotationTest& annotationOwns, const OutlineTest& itemOwns)
{
    for (PDFVarnelDocument* document : engine.documents()) {
        const auto pdf = document ? document->sourcePDFDocument() : nullptr;
        if (!pdf)
            continue;
        if (annotationOwns)
            for (qint64 i = 0; i < pdf->pageCount(); ++i)
                if (const auto page = pdf->pageAtIndex(i))
                    for (const auto& annotation : page->annotations())
                        if (annotation && annotationOwns(*annotation))
                            return { document, annotation, nullptr };
        if (auto item = findItem(pdf->outlineRoot(), itemOwns))
            return { document, nullptr, item };
    }
    return {};
}

} // namespace

VRL_ActionOwner VRL_findActionOwner(const VRL_ScriptEngine& engine, const plat::PDFAction& action)
{
    // Addresses are compared, so an equal copy of the action does not count as held.
    return findOwner(
        engine, [&](const plat::PDFAnnotation& a) { return a.mouseUpAction().get() == &action; },
        [&](const plat::PDFOutline& item) { return item.action().get() == &action; });
}

VRL_ActionOwner VRL_findOutlineItem(const VRL_ScriptEngine& engine, const plat::PDFOutline& item)
{
    return findOwner(engine, nullptr, [&](const plat::PDFOutline& o) { return &o == &item; });
}
