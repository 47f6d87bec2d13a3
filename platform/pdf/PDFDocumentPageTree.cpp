// The PDF document's page tree: reading it (a flat tree lazily, any other
// walked and made flat), checking a lazily read tree in the background,
// keeping pages as read through a repair, making pages when first asked
// for, and their set-up.
#include "platform/pdf/PDFDocument.h"

#include "platform/base/Dispatch.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace plat {

using namespace mu;

namespace {

// Whether a kid of the tree's root is a page (a dictionary that is no node).
// Reads the object.
bool isPageObject(fz_context* c, pdf_obj* ref)
{
    // A leaf typed as a cross-reference or object stream is read as a page,
    // but only the careful reading mends its type (MuPDF's writer would
    // leave it out).
    return pdf_is_dict(c, ref)
        && (!pdf_dict_get(c, ref, PDF_NAME(Kids))
            || pdf_name_eq(c, pdf_dict_get(c, ref, PDF_NAME(Type)), PDF_NAME(Page)))
        && !typedAsCrossReference(c, ref);
}

bool isPageObject(pdf_obj* ref)
{
    return run([&](fz_context* c) { return isPageObject(c, ref); });
}

// Pages of a flat tree whose objects are all read when the file opens; a
// larger tree is trusted on its cross-reference entries at first, and its
// page objects are checked in the background.
constexpr int kPagesCheckedAtOpen = 256;
// Page objects checked at each hold of the document lock.
constexpr size_t kPagesCheckedPerTurn = 128;
// How long the check waits for the first page's content to be read before
// it starts anyway.
constexpr auto kPageTreeCheckDelay = std::chrono::milliseconds(250);
// The most page tree nodes (the root among them) on the way down to a page
// that the MuPDF library looks through soundly: its walks from the root
// (finding a page by number, inserting and deleting pages) keep the nodes
// passed in a list of eight, and in version 1.21 the list loses those eight
// when it grows, so a deeper way down fails as a loop in the tree at random.
// A deeper tree is made flat when it is read.
constexpr size_t kDeepestPageTree = 8;

} // namespace

void PDFDocument::dropLazyRefs()
{
    for (pdf_obj*& r : m_lazyRefs)
        if (r) {
            pdf_drop_obj(ctx(), r);
            r = nullptr;
        }
    m_lazyRefs.clear();
}

void PDFDocument::loadPages(bool full)
{
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    // Pages kept from an earlier reading read their boxes again.
    ++m_core->treeGeneration;
    dropLazyRefs();
    if (!full) {
        // A flat tree whose /Count matches its /Kids (what most writers and
        // this layer write): take the references as they are and look at each
        // page only when it is first asked for.
        std::vector<pdf_obj*> refs;
        bool checked = true;
        const bool flat = run([&](fz_context* c) {
            pdf_obj* root = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
            pdf_obj* kids = pdf_dict_get(c, root, PDF_NAME(Kids));
            const int n = pdf_array_len(c, kids);
            if (n <= 0 || n > kMaxPages || pdf_dict_get_int(c, root, PDF_NAME(Count)) != n
                || typedAsCrossReference(c, root))
                return false;
            // The count the document reports is the count of pages that
            // load: every kid must be a page (not a node, not a missing
            // object). A small tree's kids are read now; a large one's must
            // at least name objects the file holds (and the first must be a
            // page), and the rest are read by the page tree check.
            const int rootNum = pdf_to_num(c, root);
            const int objects = pdf_xref_len(c, doc);
            checked = n <= kPagesCheckedAtOpen;
            for (int i = 0; i < n; ++i) {
                pdf_obj* kid = pdf_array_get(c, kids, i);
                if (!pdf_is_indirect(c, kid))
                    return false;
                if (checked || i == 0) {
                    if (!isPageObject(c, kid))
                        return false;
                    continue;
                }
                const int num = pdf_to_num(c, kid);
                if (num <= 0 || num >= objects || num == rootNum)
                    return false;
                const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(c, doc, num);
                if (!entry || (entry->type != 'n' && entry->type != 'o'))
                    return false;
            }
            refs.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                refs.push_back(pdf_keep_obj(c, pdf_array_get(c, kids, i)));
            return true;
        });
        if (flat) {
            // No page listed twice.
            std::vector<int> nums;
            nums.reserve(refs.size());
            for (pdf_obj* r : refs)
                nums.push_back(pdf_to_num(ctx(), r));
            std::sort(nums.begin(), nums.end());
            if (std::adjacent_find(nums.begin(), nums.end()) == nums.end()) {
                {
                    std::lock_guard pl(m_pagesMutex);
                    m_pages.clear();
                    m_pages.resize(refs.size());
                }
                m_lazyRefs = std::move(refs);
                m_treeIsFlat = false;
                m_pagesLostOnLoad = 0;
                m_pageTreeChecked = checked;
                m_nextPageToCheck = 0;
                return;
            }
        }
        for (pdf_obj* r : refs)
            pdf_drop_obj(ctx(), r);
    }
    std::vector<pdf_obj*> leaves;
    bool regular = true;
    int64_t claimed = 0;
    run([&](fz_context* c) {
        pdf_obj* root = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        if (!pdf_is_dict(c, root)) {
            regular = false;
            return;
        }
        // A page tree object typed as a cross-reference or object stream (a
        // damaged file's) would be left out of a written file: the tree is
        // made flat, which types every object in it again.
        if (typedAsCrossReference(c, root))
            regular = false;
        const double count = pdf_to_real(c, pdf_dict_get(c, root, PDF_NAME(Count)));
        claimed = (count > 0 && count < 1e15) ? int64_t(count) : 0;
        // Iterative walk: bounded depth, each node once, bounded page count;
        // every node's /Count must match what is below it for MuPDF's own
        // index lookups to agree with ours, and no page may lie deeper than
        // MuPDF looks soundly.
        struct Frame
        {
            pdf_obj* node;
            int next;
            int count;
        };
        std::vector<Frame>* stack = new std::vector<Frame>;
        std::unordered_set<int>* seen = new std::unordered_set<int>;
        fz_try(c)
        {
            stack->push_back({ root, 0, 0 });
            seen->insert(pdf_to_num(c, root));
            while (!stack->empty()) {
                Frame& f = stack->back();
                pdf_obj* kids = pdf_dict_get(c, f.node, PDF_NAME(Kids));
                const int n = pdf_array_len(c, kids);
                if (f.next >= n || int(leaves.size()) >= kMaxPages) {
                    if (pdf_dict_get_int(c, f.node, PDF_NAME(Count)) != f.count)
                        regular = false;
                    const int done = f.count;
                    stack->pop_back();
                    if (!stack->empty())
                        stack->back().count += done;
                    continue;
                }
                pdf_obj* kid = pdf_array_get(c, kids, f.next++);
                if (!pdf_is_dict(c, kid)) {
                    regular = false;
                    continue;
                }
                const int num = pdf_to_num(c, kid);
                if (num > 0 && !seen->insert(num).second) {
                    regular = false;
                    continue;
                }
                if (typedAsCrossReference(c, kid))
                    regular = false;
                pdf_obj* type = pdf_dict_get(c, kid, PDF_NAME(Type));
                const bool isNode = pdf_is_array(c, pdf_dict_get(c, kid, PDF_NAME(Kids)))
                    && !pdf_name_eq(c, type, PDF_NAME(Page));
                if (isNode) {
                    if (int(stack->size()) >= 1024) {
                        regular = false;
                        continue;
                    }
                    if (stack->size() >= kDeepestPageTree)
                        regular = false;
                    stack->push_back({ kid, 0, 0 });
                } else {
                    leaves.push_back(kid);
                    f.count += 1;
                }
            }
        }
        fz_always(c)
        {
            delete stack;
            delete seen;
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    // Pages already made (of a tree that claimed to be flat) stay the same
    // objects: whoever holds one keeps a page of this document.
    std::unordered_map<int, std::shared_ptr<PDFPage>> kept;
    for (auto& p : m_pages)
        if (p) {
            const int num = pdf_to_num(ctx(), p->pageObject());
            if (num <= 0 || !kept.emplace(num, p).second)
                p->setDocument(nullptr);
        }
    std::vector<std::shared_ptr<PDFPage>> made;
    std::vector<PDFPage*> fresh;
    made.reserve(leaves.size());
    for (pdf_obj* obj : leaves) {
        const auto old = kept.find(pdf_to_num(ctx(), obj));
        if (old != kept.end()) {
            made.push_back(std::move(old->second));
            kept.erase(old);
            continue;
        }
        auto p = createPage();
        p->bind(m_core, obj, this);
        fresh.push_back(p.get());
        made.push_back(std::move(p));
    }
    for (auto& [num, p] : kept)
        p->setDocument(nullptr);
    {
        std::lock_guard pl(m_pagesMutex);
        m_pages = std::move(made);
        m_allPagesInSetup = bool(m_pageSetup);
    }
    if (m_pageSetup) {
        for (PDFPage* p : fresh)
            runPageSetup(*p);
        std::lock_guard pl(m_pagesMutex);
        m_allPagesInSetup = false;
    }
    m_treeIsFlat = false;
    m_pageTreeChecked = true;
    // Pages the tree's root promises but no readable branch holds (a loop,
    // a branch that is not a dictionary). A count beyond what the layer reads
    // at all is not a promise.
    const int64_t loaded = int64_t(m_pages.size());
    m_pagesLostOnLoad = (claimed > loaded && claimed <= kMaxPages) ? int(claimed - loaded) : 0;
    if (m_pagesLostOnLoad > 0)
        logWarning(
            QStringLiteral("The page tree lists %1 pages; %2 could be read.").arg(claimed).arg(loaded));
    if (!regular) {
        logInfo(QStringLiteral("Page tree rebuilt (%1 pages).").arg(m_pages.size()));
        flattenPageTree();
    }
}

// ---- page tree check ---------------------------------------------------------------

void PDFDocument::startPageTreeCheck()
{
    if (m_pageTreeChecked || m_pageTreeChecker.joinable() || !Engine::checksPageTreesInBackground())
        return;
    m_stopPageTreeCheck = false;
    m_pageTreeChecker = Dispatch::thread("Checking the pages", [this, core = m_core] {
        {
            std::unique_lock l(core->checkMutex);
            core->checkWake.wait_for(
                l, kPageTreeCheckDelay, [&] { return core->checkMayStart || m_stopPageTreeCheck; });
        }
        for (;;) {
            bool done = false;
            bool reloaded = false;
            int lost = 0;
            {
                Lock lock(m_core->mutex);
                if (m_stopPageTreeCheck)
                    return;
                done = checkPageTreeUnderLock(kPagesCheckedPerTurn);
                if (done) {
                    reloaded = std::exchange(m_pagesReloaded, false);
                    lost = m_pagesLostOnLoad;
                }
            }
            if (reloaded)
                post(PDFNotification::DidReloadPages, { { QStringLiteral("lost"), lost } });
            if (done)
                return;
            // A mutex is no queue: let a waiting reader (a page being drawn)
            // have the document between turns.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
}

void PDFDocument::stopPageTreeCheck()
{
    m_stopPageTreeCheck = true;
    if (m_pageTreeChecker.joinable()) {
        m_core->letPageTreeCheckStart();
        m_pageTreeChecker.join();
    }
}

bool PDFDocument::checkPageTreeUnderLock(size_t pages)
{
    if (m_pageTreeChecked)
        return true;
    try {
        for (size_t checked = 0; checked < pages; ++checked) {
            if (m_nextPageToCheck >= m_lazyRefs.size()) {
                m_pageTreeChecked = true;
                break;
            }
            pdf_obj* ref = m_lazyRefs[m_nextPageToCheck];
            // A page already made was checked when it was made.
            if (ref && !isPageObject(ref)) {
                logInfo(QStringLiteral("Page %1 of the page tree is no page; reading the tree again.")
                            .arg(m_nextPageToCheck + 1));
                loadPages(true);
                m_pagesReloaded = true;
                break;
            }
            ++m_nextPageToCheck;
        }
    } catch (const std::exception& e) {
        // An object that cannot be read is no page either.
        logWarning(QStringLiteral("Checking the page tree failed: %1").arg(QString::fromUtf8(e.what())));
        try {
            loadPages(true);
        } catch (const std::exception& again) {
            logWarning(
                QStringLiteral("Reading the page tree failed: %1").arg(QString::fromUtf8(again.what())));
        }
        m_pagesReloaded = true;
        m_pageTreeChecked = true;
    }
    return m_pageTreeChecked;
}

int PDFDocument::pagesLostOnLoad() const
{
    if (!m_pageTreeChecked) {
        Lock lock(m_core->mutex);
        const_cast<PDFDocument*>(this)->checkPageTreeUnderLock(m_lazyRefs.size());
    }
    return m_pagesLostOnLoad;
}

void PDFDocument::keepPagesAsRead()
{
    pdf_document* doc = m_core->doc;
    if (!doc->repair_attempted)
        return;
    int restored = 0;
    for (const auto& p : m_pages) {
        if (!p)
            continue;
        pdf_obj* obj = nullptr;
        pdf_obj* dict = nullptr;
        {
            std::lock_guard l(p->m_stateMutex);
            if (p->m_core != m_core)
                continue;
            obj = p->m_obj;
            dict = p->m_readDict;
        }
        if (!dict)
            continue;
        if (run([&](fz_context* c) { return putBackAsRead(c, doc, pdf_to_num(c, obj), dict); }))
            ++restored;
    }
    if (restored > 0) {
        ++m_core->treeGeneration;
        logWarning(QStringLiteral("The repair of the damaged file lost %1 of its pages' objects; they are "
                                  "kept as they were read.")
                       .arg(restored));
    }
}

void PDFDocument::flattenPageTree()
{
    Lock lock(m_core->mutex);
    materializeAll();
    if (m_treeIsFlat)
        return;
    m_core->prepareForEdit();
    keepPagesAsRead();
    pdf_document* doc = m_core->doc;
    std::vector<pdf_obj*> objs;
    objs.reserve(m_pages.size());
    for (auto& p : m_pages)
        objs.push_back(p->pageObject());
    // Pages read what they inherit again (within this hold of the lock, so
    // none reads the tree half flattened).
    ++m_core->treeGeneration;
    run([&](fz_context* c) {
        pdf_obj* rootDict = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
        if (!pdf_is_dict(c, rootDict))
            fz_throw(c, FZ_ERROR_GENERIC, "document has no catalog");
        pdf_obj* pages = pdf_dict_get(c, rootDict, PDF_NAME(Pages));
        if (!pdf_is_dict(c, pages) || !pdf_is_indirect(c, pages)) {
            pages = pdf_add_new_dict(c, doc, 3);
            pdf_dict_put_drop(c, rootDict, PDF_NAME(Pages), pages);
        }
        for (pdf_obj* o : objs)
            pdf_flatten_inheritable_page_items(c, o);
        // Every page now holds what it inherited; a page that arrives later
        // without a turn or a crop box of its own must not take the root's.
        for (pdf_obj* key : { PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate), PDF_NAME(Resources) })
            pdf_dict_del(c, pages, key);
        pdf_obj* kids = pdf_new_array(c, doc, int(objs.size()));
        fz_try(c)
        {
            for (pdf_obj* o : objs) {
                pdf_array_push(c, kids, o);
                pdf_dict_put(c, o, PDF_NAME(Parent), pages);
                pdf_dict_put(c, o, PDF_NAME(Type), PDF_NAME(Page));
            }
            pdf_dict_put(c, pages, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(c, pages, PDF_NAME(Kids), kids);
            pdf_dict_put_int(c, pages, PDF_NAME(Count), int(objs.size()));
            pdf_dict_del(c, pages, PDF_NAME(Parent));
        }
        fz_always(c)
        {
            pdf_drop_obj(c, kids);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    m_treeIsFlat = true;
}

std::shared_ptr<PDFPage> PDFDocument::materialize(size_t i) const
{
    if (m_pages[i])
        return m_pages[i];
    auto* self = const_cast<PDFDocument*>(this);
    pdf_obj* ref = m_lazyRefs[i];
    if (!isPageObject(ref)) {
        // Not the flat tree it claimed to be: read it the careful way (the
        // page tree check tells the document's observers).
        self->loadPages(true);
        self->m_pagesReloaded = true;
        return i < m_pages.size() ? self->materialize(i) : nullptr;
    }
    auto p = self->createPage();
    p->bind(m_core, ref, self);
    {
        std::lock_guard pl(m_pagesMutex);
        self->m_pages[i] = p;
        if (m_pageSetup)
            self->m_pageInSetup = qint64(i);
    }
    pdf_drop_obj(ctx(), ref);
    self->m_lazyRefs[i] = nullptr;
    if (m_pageSetup) {
        runPageSetup(*p);
        std::lock_guard pl(m_pagesMutex);
        self->m_pageInSetup = -1;
    }
    return p;
}

void PDFDocument::materializeAll() const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (!m_pages[i])
            materialize(i);
}

void PDFDocument::runPageSetup(PDFPage& page) const
{
    try {
        m_pageSetup(page);
    } catch (const std::exception& e) {
        logWarning(QStringLiteral("Setting a page up failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PDFDocument::setPageSetup(PageSetup setup)
{
    Lock lock(m_core->mutex);
    m_pageSetup = std::move(setup);
    if (!m_pageSetup)
        return;
    // Pages made so far are already out: they get theirs now, as a set-up
    // of every page would give it.
    std::vector<std::shared_ptr<PDFPage>> made;
    {
        std::lock_guard pl(m_pagesMutex);
        for (const auto& p : m_pages)
            if (p)
                made.push_back(p);
    }
    for (const auto& p : made)
        runPageSetup(*p);
}

int PDFDocument::pageCount() const
{
    std::lock_guard pl(m_pagesMutex);
    return int(m_pages.size());
}

std::shared_ptr<PDFPage> PDFDocument::pageAtIndex(qint64 index) const
{
    {
        // A page already made needs no document lock (which a render
        // thread may hold for a while).
        std::lock_guard pl(m_pagesMutex);
        if (index < 0 || index >= qint64(m_pages.size()))
            return nullptr;
        // A page still getting its set-up is had with the lock, once it is done.
        if (m_pages[size_t(index)] && index != m_pageInSetup && !m_allPagesInSetup)
            return m_pages[size_t(index)];
    }
    Lock lock(m_core->mutex);
    if (index < 0 || index >= qint64(m_pages.size()))
        return nullptr;
    return guardPDFOr("pageAtIndex", std::shared_ptr<PDFPage>(), [&] { return materialize(size_t(index)); });
}

qint64 PDFDocument::indexForPage(const PDFPage* page) const
{
    // Pages are mostly asked for in order (a walk over the document asks
    // each page for its index or label): the place found last, and the one
    // after it, are tried before the list is searched. A hint is only ever
    // used once the page at it is the page asked for.
    thread_local size_t hint = 0;
    std::lock_guard pl(m_pagesMutex);
    const size_t n = m_pages.size();
    for (const size_t i : { hint, hint + 1 })
        if (page && i < n && m_pages[i].get() == page) {
            hint = i;
            return qint64(i);
        }
    for (size_t i = 0; i < n; ++i)
        if (m_pages[i].get() == page) {
            hint = i;
            return qint64(i);
        }
    return PDFNotFound;
}

std::vector<std::shared_ptr<PDFPage>> PDFDocument::pages() const
{
    Lock lock(m_core->mutex);
    guardPDF("pages", [&] { materializeAll(); });
    std::vector<std::shared_ptr<PDFPage>> out;
    out.reserve(m_pages.size());
    for (const auto& p : m_pages)
        if (p)
            out.push_back(p);
    return out;
}

int PDFDocument::rotatedPageCount() const
{
    // Read from the page objects: pages not made yet are not made for it. A
    // few at each hold of the document lock, so that a page being drawn
    // meanwhile does not wait for the whole document to be read.
    int n = 0;
    for (size_t start = 0;; start += kPagesCheckedPerTurn) {
        {
            Lock lock(m_core->mutex);
            const size_t end = std::min(m_pages.size(), start + kPagesCheckedPerTurn);
            if (start >= end)
                break;
            n += guardPDFOr("rotatedPageCount", 0, [&] {
                int rotated = 0;
                for (size_t i = start; i < end; ++i) {
                    pdf_obj* obj = m_pages[i] ? m_pages[i]->pageObject()
                                              : (i < m_lazyRefs.size() ? m_lazyRefs[i] : nullptr);
                    if (obj)
                        rotated += run([&](fz_context* c) { return readRotation(c, obj); }) != 0;
                }
                return rotated;
            });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return n;
}

} // namespace plat
