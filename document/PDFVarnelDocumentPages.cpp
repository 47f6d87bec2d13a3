// The document's pages as one undoable collection: insertion, removal (with
// the outlines and links aiming at a page), moves, sorting, arranging and
// reversing; page look-ups by label; importing a file's pages.
#include "document/DocumentStrings.h"
#include "document/LinkPagesScope.h"
#include "document/PDFVarnelDocument.h"

#include "foundation/StringExtensions.h"
#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/ui/PrintInfo.h"
#include "platform/undo/UndoManager.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <algorithm>
#include <iterator>
#include <set>

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentStrings::undoingOrRedoing;

} // namespace

// ---- bookkeeping ------------------------------------------------------------------

qint64 PDFVarnelDocument::pageListIndexOfPage(const plat::PDFPage* page) const
{
    // The layer finds a page without its document lock (a drawing thread may
    // hold it), first where the last one was found.
    const auto pdf = sourcePDFDocument();
    const qint64 index = pdf && page ? pdf->indexForPage(page) : plat::PDFNotFound;
    return index == plat::PDFNotFound ? -1 : index;
}

void PDFVarnelDocument::pagesDidChange(bool countChanged)
{
    if (m_editing.reloadPageLists)
        m_editing.reloadPageLists();
    if (countChanged)
        plat::NotificationCenter::defaultCenter().post(VRL_DocumentNumberOfPagesChangedNotification, this);
    emit pagesChanged();
    setCanvasNeedsDisplay();
    layoutDocumentView();
}

// ---- the collection ----------------------------------------------------------------

qint64 PDFVarnelDocument::countOfPages() const
{
    const auto pdf = sourcePDFDocument();
    return pdf ? pdf->pageCount() : 0;
}

std::shared_ptr<VRL_PDFPage> PDFVarnelDocument::objectInPagesAtIndex(qint64 index) const
{
    const auto pdf = sourcePDFDocument();
    if (!pdf || index < 0 || index == plat::PDFNotFound)
        return nullptr;
    return pdf->varnelPageAtIndex(index);
}

void PDFVarnelDocument::insertObjectInPagesAtIndex(const std::shared_ptr<VRL_PDFPage>& page, qint64 index)
{
    // Model changes happen on the main thread; a worker waits for it there.
    // mainSync runs inline on the main thread, and no PDF lock is held here.
    QPointer<PDFVarnelDocument> self(this);
    plat::Dispatch::mainSync([self, page, index] {
        if (!self)
            return;
        if (self->canvasViewMode() == 3)
            self->setCanvasViewMode(0);
        self->reallyInsertObjectInPagesAtIndex(page, index);
    });
}

void PDFVarnelDocument::reallyInsertObjectInPagesAtIndex(
    const std::shared_ptr<VRL_PDFPage>& page, qint64 index)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf || !page)
        return;
    // A page that cannot come in (the PDF layer logs why) leaves the pages
    // and the undo history as they were.
    if (!pdf->insertPage(page, index))
        return;
    plat::UndoManager* um = undoManager();
    if (um)
        um->registerUndo(this, [this, index] { removeObjectFromPagesAtIndex(index); });
    pagesDidChange(true);
    if (um && um->isUndoing() && index >= 0 && index < countOfPages() && m_editing.selectPageListRow)
        m_editing.selectPageListRow(index);
}

void PDFVarnelDocument::removeObjectFromPagesAtIndex(qint64 index)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    const std::shared_ptr<VRL_PDFPage> page = pdf->varnelPageAtIndex(index);
    if (!page)
        return;
    if (canvasViewMode() == 3)
        setCanvasViewMode(0);
    plat::UndoManager* um = undoManager();
    if (um)
        um->registerUndo(this, [this, page, index] { insertObjectInPagesAtIndex(page, index); });
    // The outlines and links aiming at the page go with it, in the same
    // group. An outline's children that lead elsewhere stay: they move up
    // into its place.
    if (const auto root = pdf->outlineRoot()) {
        std::vector<VRL_OutlinePtr> outlines;
        collectOutlinesDestinedToPage(*root, page.get(), outlines);
        for (const VRL_OutlinePtr& outline : outlines)
            if (outline->parent())
                removeOutline(outline, false, outlines.size() > 1);
    }
    const QList<std::shared_ptr<plat::PDFAnnotation>> links = collectLinksDestinedToPage(page.get());
    for (const auto& link : links)
        undoableNoFeedbackRemoveAnnotation(link, links.size() > 1);
    pdf->removePageAtIndex(index);
    if (um && !undoingOrRedoing(um))
        um->setActionName(text("Remove page(s)"));
    pagesDidChange(true);
}

void PDFVarnelDocument::moveObjectIntoPagesAtIndex(const std::shared_ptr<VRL_PDFPage>& page, qint64 index)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf || !page)
        return;
    if (!pdf->insertPage(page, index))
        return;
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, index] { moveObjectOutOfPagesAtIndex(index); });
    pagesDidChange(true);
}

void PDFVarnelDocument::moveObjectOutOfPagesAtIndex(qint64 index)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    const std::shared_ptr<VRL_PDFPage> page = pdf->varnelPageAtIndex(index);
    if (!page)
        return;
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, page, index] { moveObjectIntoPagesAtIndex(page, index); });
    pdf->removePageAtIndex(index);
    pagesDidChange(true);
}

void PDFVarnelDocument::sortPagesByKey(const QString& key, bool ascending)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    for (const auto& page : *pdf)
        if (page)
            pages.append(page);
    const auto value = [&key](const VRL_PDFPage& page) {
        return key == QLatin1String("sourceName") ? page.sourceName() : page.label();
    };
    std::stable_sort(pages.begin(), pages.end(), [&](const auto& a, const auto& b) {
        const int c = TQ_compareWithDigitsAsNumber(value(*a), value(*b));
        return ascending ? c < 0 : c > 0;
    });
    arrangePagesInOrder(pages);
    // Named once registered: a name given before would go to the step
    // before it.
    if (plat::UndoManager* um = undoManager()) {
        const QString keyName = key == QLatin1String("label") ? text("label")
            : key == QLatin1String("sourceName")              ? text("source name")
                                                              : key;
        um->setActionName(
            text("Sort pages by %1 %2").arg(keyName, ascending ? text("ascending") : text("descending")));
    }
}

void PDFVarnelDocument::exchangePages(qint64 a, qint64 b)
{
    if (a != b)
        sourcePDFDocument()->exchangePageAtIndex(a, b);
}

void PDFVarnelDocument::arrangePagesInOrder(const QList<std::shared_ptr<VRL_PDFPage>>& pages)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    if (plat::UndoManager* um = undoManager()) {
        QList<std::shared_ptr<VRL_PDFPage>> former;
        for (const auto& page : *pdf)
            former.append(page);
        um->registerUndo(this, [this, former] { arrangePagesInOrder(former); });
    }
    for (qint64 i = 0; i < pages.size(); ++i) {
        const qint64 at = pdf->indexForPage(pages.at(i).get());
        if (at == plat::PDFNotFound)
            continue;
        exchangePages(i, at);
    }
    pagesDidChange(false);
}

void PDFVarnelDocument::reverseOrderOfPagesInArray(const QList<std::shared_ptr<VRL_PDFPage>>& pages)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    std::set<qint64> indexes;
    for (const auto& page : pages) {
        const qint64 at = pdf->indexForPage(page.get());
        if (at != plat::PDFNotFound)
            indexes.insert(at);
    }
    if (indexes.size() < 2)
        return;
    // Reversing is its own inverse over the same positions: undo reverses
    // the pages standing there again (a later undo of an insert before it
    // then removes the page it inserted).
    if (plat::UndoManager* um = undoManager()) {
        QList<std::shared_ptr<VRL_PDFPage>> same;
        for (const qint64 i : indexes)
            same.append(pdf->varnelPageAtIndex(i));
        um->registerUndo(this, [this, same] { reverseOrderOfPagesInArray(same); });
    }
    auto a = indexes.begin();
    auto b = std::prev(indexes.end());
    while (*a < *b) {
        exchangePages(*a, *b);
        ++a;
        if (a == indexes.end() || b == indexes.begin())
            break;
        --b;
    }
    pagesDidChange(false);
    if (m_editing.goToPage)
        m_editing.goToPage(*indexes.begin());
}

QList<std::shared_ptr<plat::PDFAnnotation>> PDFVarnelDocument::collectLinksDestinedToPage(
    const plat::PDFPage* page) const
{
    QList<std::shared_ptr<plat::PDFAnnotation>> links;
    const auto pdf = sourcePDFDocument();
    if (!pdf || !page)
        return links;
    // One look at the page list, not one per page (a page removed from a
    // long document is looked for on every page); in a scope, at its pages.
    const std::vector<std::shared_ptr<plat::PDFPage>>* among = VRL_LinkPagesScope::pagesOf(*this);
    const std::vector<std::shared_ptr<plat::PDFPage>> all
        = among ? std::vector<std::shared_ptr<plat::PDFPage>>() : pdf->pages();
    for (const auto& p : among ? *among : all) {
        if (among && p->document() != pdf.get())
            continue;
        for (const auto& annotation : p->annotations()) {
            const auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotation);
            if (link && link->destination().page().get() == page)
                links.append(annotation);
        }
    }
    return links;
}

// ---- removing many pages ------------------------------------------------------------

namespace {
thread_local VRL_LinkPagesScope* t_linkPagesScope = nullptr;
} // namespace

VRL_LinkPagesScope::VRL_LinkPagesScope(const PDFVarnelDocument& document)
    : m_document(&document)
    , m_previous(t_linkPagesScope)
{
    if (const auto pdf = document.sourcePDFDocument())
        for (const auto& p : pdf->pages())
            for (const auto& annotation : p->annotations())
                if (dynamic_cast<const plat::PDFAnnotationLink*>(annotation.get())) {
                    m_pages.push_back(p);
                    break;
                }
    t_linkPagesScope = this;
}

VRL_LinkPagesScope::~VRL_LinkPagesScope()
{
    t_linkPagesScope = m_previous;
}

void VRL_LinkPagesScope::pageReplaced(
    const plat::PDFPage* page, const std::vector<std::shared_ptr<VRL_PDFPage>>& copies)
{
    const auto held
        = std::find_if(m_pages.begin(), m_pages.end(), [page](const auto& p) { return p.get() == page; });
    if (held == m_pages.end())
        return;
    m_pages.erase(held);
    m_pages.insert(m_pages.end(), copies.begin(), copies.end());
}

const std::vector<std::shared_ptr<plat::PDFPage>>* VRL_LinkPagesScope::pagesOf(
    const PDFVarnelDocument& document)
{
    for (const VRL_LinkPagesScope* s = t_linkPagesScope; s; s = s->m_previous)
        if (s->m_document == &document)
            return &s->m_pages;
    return nullptr;
}

std::shared_ptr<VRL_PDFPage> PDFVarnelDocument::pageForLabel(const QString& label) const
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return nullptr;
    for (const auto& page : *pdf)
        if (page && page->label().trimmed() == label)
            return page;
    return nullptr;
}

QHash<QString, std::shared_ptr<VRL_PDFPage>> PDFVarnelDocument::pageLabelsDictionary() const
{
    QHash<QString, std::shared_ptr<VRL_PDFPage>> labels;
    if (const auto pdf = sourcePDFDocument()) {
        for (const auto& page : *pdf) {
            if (!page)
                continue;
            const QString label = page->label();
            if (!label.isEmpty())
                labels.insert(label, page);
        }
    }
    return labels;
}

QSizeF PDFVarnelDocument::sheetSize() const
{
    if (m_working.sheetSizeFixed)
        return m_working.sheetSize;
    return m_printInfo ? m_printInfo->paperSize() : plat::PrintInfo().paperSize();
}

namespace {
// Stores the sheet size and whether it is fixed, with undo putting both back.
void storeSheetSize(PDFVarnelDocument* document, const QSizeF& size, bool fixed)
{
    VRL_DocumentWorkingSettings& working = document->workingSettings();
    if (plat::UndoManager* um = document->undoManager()) {
        const QSizeF old = working.sheetSize;
        const bool wasFixed = working.sheetSizeFixed;
        QPointer<PDFVarnelDocument> self(document);
        um->registerUndo(document, [self, old, wasFixed] {
            if (self)
                storeSheetSize(self, old, wasFixed);
        });
    }
    working.sheetSize = size;
    working.sheetSizeFixed = fixed;
}
} // namespace

void PDFVarnelDocument::setSheetSize(const QSizeF& size)
{
    // A size set is the sheet's from now on, whatever the paper.
    storeSheetSize(this, size, true);
}
