#include "platform/pdfview/PDFPageOperations.h"

#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"

#include <algorithm>
#include <unordered_set>

namespace plat {

namespace {

using PageList = PDFPageOperations::PageList;

// Puts the document's pages in the order given. Pages of `order` not in the
// document are inserted, unless another document holds them now; pages of the
// document missing from `order` are removed when listed in `removable` and
// otherwise stay, after the ordered ones. Page objects keep their identity.
void arrangePages(PDFDocument& document, const PageList& order, const PageList& removable)
{
    PageList current = document.pages();
    std::unordered_set<const PDFPage*> wanted;
    for (const auto& page : order)
        wanted.insert(page.get());
    std::unordered_set<const PDFPage*> leaving;
    for (const auto& page : removable)
        if (!wanted.count(page.get()))
            leaving.insert(page.get());
    for (qint64 i = qint64(current.size()) - 1; i >= 0; --i)
        if (leaving.count(current[size_t(i)].get())) {
            document.removePageAtIndex(i);
            current.erase(current.begin() + i);
        }
    size_t at = 0;
    for (const auto& page : order) {
        if (at < current.size() && current[at] == page) {
            ++at;
            continue;
        }
        auto it = std::find(current.begin() + qint64(at), current.end(), page);
        if (it != current.end()) {
            document.removePageAtIndex(qint64(it - current.begin()));
            current.erase(it);
        } else if (page->document()) {
            continue; // taken into another document since: it stays there
        }
        document.insertPage(page, qint64(at)).value();
        current.insert(current.begin() + qint64(at), page);
        ++at;
    }
}

} // namespace

PDFPageOperations::PageList PDFPageOperations::pagesOf(const QVariantMap& userInfo)
{
    return userInfo.value(PDFPageOperationsNotification::PagesKey).value<PageList>();
}

// One edit, as undo and redo see it: the part of the page order that changed,
// before and after, and the pages the edit moved or brought in.
struct PDFDocumentPageOperations::Step
{
    std::weak_ptr<PDFDocument> document;
    qint64 start = 0; // the pages before it did not change
    PageList before; // the changed part before the edit
    PageList after; // and after it
    PageList arrived; // pages that were not in the document before
    PageList placed; // pages moved or brought in (selected after undo and redo)
};

PDFDocumentPageOperations::PDFDocumentPageOperations(
    std::shared_ptr<PDFDocument> document, UndoManager* undoManager)
    : m_document(document)
    , m_undoManager(undoManager)
{
}

UndoManager* PDFDocumentPageOperations::undoManager() const
{
    return m_undoManager;
}

void PDFDocumentPageOperations::setUndoManager(UndoManager* manager)
{
    m_undoManager = manager;
}

PageList PDFDocumentPageOperations::perform(const std::function<QString(PDFDocument&, PageList&)>& edit)
{
    auto document = m_document.lock();
    if (!document || document->isLocked())
        return {};
    const PageList before = document->pages();
    PageList placed;
    QString actionName;
    bool failed = false;
    try {
        actionName = edit(*document, placed);
    } catch (const std::exception& e) {
        // Whatever was placed before the failure stays (and can be undone);
        // views show the document as it is.
        Log::warning(QStringLiteral("Page edit stopped: %1").arg(QString::fromUtf8(e.what())));
        failed = true;
    }
    const PageList after = document->pages();
    if (m_undoManager && after != before) {
        auto step = std::make_shared<Step>();
        step->document = document;
        size_t start = 0;
        while (start < before.size() && start < after.size() && before[start] == after[start])
            ++start;
        size_t endBefore = before.size(), endAfter = after.size();
        while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
            --endBefore;
            --endAfter;
        }
        step->start = qint64(start);
        step->before.assign(before.begin() + qint64(start), before.begin() + qint64(endBefore));
        step->after.assign(after.begin() + qint64(start), after.begin() + qint64(endAfter));
        std::unordered_set<const PDFPage*> was;
        for (const auto& page : step->before)
            was.insert(page.get());
        for (const auto& page : step->after)
            if (!was.count(page.get()))
                step->arrived.push_back(page);
        step->placed = placed;
        UndoManager* manager = m_undoManager;
        manager->beginUndoGrouping();
        registerStep(manager, std::move(step), true);
        manager->setActionName(actionName);
        manager->endUndoGrouping();
    }
    if (after != before || failed)
        announce(document, placed);
    return placed;
}

PageList PDFDocumentPageOperations::movePages(const PageList& pages, qint64 index)
{
    return perform([&](PDFDocument& document, PageList& placed) -> QString {
        const qint64 n = document.pageCount();
        index = std::clamp<qint64>(index, 0, n);
        // Take the pages out, put them back at the index.
        std::vector<qint64> indices;
        for (const auto& page : pages) {
            const qint64 i = page ? document.indexForPage(page.get()) : PDFNotFound;
            if (i != PDFNotFound && std::find(indices.begin(), indices.end(), i) == indices.end())
                indices.push_back(i);
        }
        if (indices.empty())
            return {};
        std::vector<qint64> sorted = indices;
        std::sort(sorted.begin(), sorted.end());
        qint64 target = index;
        for (qint64 i : sorted)
            if (i < index)
                --target;
        // Nothing to do when the block already sits there in that order.
        bool same = true;
        for (size_t k = 0; k < indices.size(); ++k)
            same = same && indices[k] == target + qint64(k);
        if (same)
            return {};
        PageList moving;
        for (qint64 i : indices)
            moving.push_back(document.pageAtIndex(i));
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            document.removePageAtIndex(*it);
        for (size_t k = 0; k < moving.size(); ++k)
            document.insertPage(moving[k], target + qint64(k)).value();
        placed = moving;
        return plat::tr(kDefaultStringsTable, moving.size() == 1 ? "Move page" : "Move pages");
    });
}

PageList PDFDocumentPageOperations::insertPages(const PageList& pages, qint64 index)
{
    return perform([&](PDFDocument& document, PageList& placed) -> QString {
        qint64 at = std::clamp<qint64>(index, 0, document.pageCount());
        for (const auto& page : pages) {
            // A page another document holds is copied in with copyPages().
            if (!page || page->document())
                continue;
            document.insertPage(page, at++).value();
            placed.push_back(page);
        }
        return plat::tr(kDefaultStringsTable, placed.size() == 1 ? "Insert page" : "Insert pages");
    });
}

void PDFDocumentPageOperations::insertCopies(
    PDFDocument& document, const PageList& sources, qint64 index, PageList& placed)
{
    qint64 at = std::clamp<qint64>(index, 0, document.pageCount());
    for (const auto& source : sources) {
        std::shared_ptr<PDFPage> page = source ? source->copy().valueOr(nullptr) : nullptr;
        if (!page)
            continue;
        document.insertPage(page, at++).value();
        placed.push_back(page);
    }
}

PageList PDFDocumentPageOperations::copyPages(const PageList& sources, qint64 index)
{
    return perform([&](PDFDocument& document, PageList& placed) -> QString {
        insertCopies(document, sources, index, placed);
        return plat::tr(kDefaultStringsTable, "Dragged rows drop");
    });
}

PageList PDFDocumentPageOperations::importFiles(const QStringList& files, qint64 index)
{
    return perform([&](PDFDocument& document, PageList& placed) -> QString {
        PageList sources;
        std::vector<std::shared_ptr<PDFDocument>> opened;
        for (const QString& file : files) {
            auto doc = PDFDocument::fromFile(file);
            if (!doc || doc->isLocked())
                continue;
            opened.push_back(doc);
            for (const auto& page : doc->pages())
                sources.push_back(page);
        }
        const QString name
            = plat::tr(kDefaultStringsTable, opened.size() == 1 ? "Import document" : "Import documents");
        insertCopies(document, sources, index, placed);
        return name;
    });
}

// Registers the call that takes the document to the step's order before the
// edit (undoing) or after it; that call registers the opposite one in turn.
void PDFDocumentPageOperations::registerStep(
    UndoManager* manager, std::shared_ptr<const Step> step, bool undoing)
{
    auto* target = step->document.lock().get();
    manager->registerUndo(target, [manager, step, undoing] {
        auto document = step->document.lock();
        if (!document)
            return;
        const PageList& wanted = undoing ? step->before : step->after;
        // The order wanted: the pages the step does not touch stay as they are,
        // the wanted part goes in at the start of the changed part, and pages
        // that came with the edit and are not wanted leave.
        std::unordered_set<const PDFPage*> drop;
        for (const auto& page : wanted)
            drop.insert(page.get());
        for (const auto& page : step->arrived)
            drop.insert(page.get());
        PageList order;
        for (const auto& page : document->pages())
            if (!drop.count(page.get()))
                order.push_back(page);
        const qint64 at = std::min<qint64>(step->start, qint64(order.size()));
        order.insert(order.begin() + at, wanted.begin(), wanted.end());
        try {
            arrangePages(*document, order, step->arrived);
        } catch (const std::exception& e) {
            Log::warning(
                QStringLiteral("Could not restore the page order: %1").arg(QString::fromUtf8(e.what())));
        }
        registerStep(manager, step, !undoing);
        announce(document, step->placed);
    });
}

void PDFDocumentPageOperations::announce(const std::shared_ptr<PDFDocument>& document, const PageList& placed)
{
    NotificationCenter::defaultCenter().post(PDFPageOperationsNotification::PagesChanged, document.get(),
        { { PDFPageOperationsNotification::PagesKey, QVariant::fromValue(placed) } });
}

} // namespace plat
