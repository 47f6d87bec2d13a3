#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPageLabels.h"

#include "platform/base/Dispatch.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/ActionIO.h"
#include "platform/pdf/LogSubject.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFKeywords.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PageTextReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

using namespace mu;

namespace {

// Whether two readings of a file's status are of the same file, unchanged.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Files up to this size are read whole when opened. MuPDF reads a file in
// pieces of 4 KB and starts afresh after every seek, so an 80 KB file whose
// pages and text are read costs it thousands of calls, again for each
// reader of its text. A larger file is read as it is needed: a view that
// shows one page of it need not hold the rest.
constexpr off_t kWholeFileBytes = off_t(2) << 20;

// The whole of a small regular file, or null (larger, not regular, or not
// read whole).
Buffer readSmallFile(int fd, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size <= 0 || status.st_size > kWholeFileBytes)
        return {};
    const size_t size = size_t(status.st_size);
    Buffer buffer(run([&](fz_context* c) { return fz_new_buffer(c, size); }));
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer.get()->data + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {}; // cut short or unreadable: MuPDF's own reading decides
        got += size_t(n);
    }
    buffer.get()->len = got;
    return buffer;
}

// Keys copied when a page moves to another document; inheritable ones are
// resolved through the tree.
struct PageKey
{
    pdf_obj* key;
    bool inheritable;
};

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

void PDFDocument::post(const QString& name, const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().post(name, this, userInfo);
}

// ---- lifetime --------------------------------------------------------------------

PDFDocument::PDFDocument()
{
    m_core = newCore();
    m_treeIsFlat = true;
}

PDFDocument::~PDFDocument()
{
    cancelFindString();
    stopPageTreeCheck();
    Lock lock(m_core->mutex);
    m_graftCache.reset();
    for (auto& p : m_pages)
        if (p)
            p->setDocument(nullptr);
    // An outline kept past its document (by a list, an undo step) finds no
    // document rather than this one gone.
    if (m_outlineRoot)
        m_outlineRoot->setDocument(nullptr);
    dropLazyRefs();
}

namespace {
// A new document (through the factory) that read itself, or nullptr and the error.
template <class Read> std::shared_ptr<PDFDocument> readNew(Read&& read, QString* error)
{
    auto d = Engine::newDocument();
    const PDFResult<void> result = read(*d);
    if (result)
        return d;
    if (error)
        *error = result.failure().message;
    return nullptr;
}
} // namespace

std::shared_ptr<PDFDocument> PDFDocument::fromFile(const QString& path, QString* error)
{
    return readNew([&](PDFDocument& d) { return d.readFile(path); }, error);
}

std::shared_ptr<PDFDocument> PDFDocument::fromData(const QByteArray& data, QString* error)
{
    return readNew([&](PDFDocument& d) { return d.readData(data); }, error);
}

PDFResult<void> PDFDocument::readFile(const QString& path)
{
    return guardPDF("readFile", [&] { loadFile(path); });
}

PDFResult<void> PDFDocument::readData(const QByteArray& data)
{
    return guardPDF("readData", [&] { loadData(data); });
}

void PDFDocument::loadFile(const QString& path)
{
    // A small file is read whole; MuPDF reads a larger one as it needs it.
    // Saving over it stays safe: the writer replaces the file by renaming a
    // new one over it, so the open file keeps its old contents.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw PDFError(PDFError::Generic, QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    f.close();
    // Messages about the file name it.
    const mu::LogSubject subject(QFileInfo(path).fileName());
    const QByteArray name = QFile::encodeName(path);
    // Kept open for readers on other threads; they may use it only when it
    // is the file MuPDF opened (the same file, unchanged, after the open).
    int source = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat before
    {
    };
    const bool known = source >= 0 && ::fstat(source, &before) == 0;
    try {
        Core core;
        if (Buffer whole = known ? readSmallFile(source, before) : Buffer()) {
            // Readers on other threads read the same bytes.
            ::close(std::exchange(source, -1));
            core = openCore(whole.get());
            core->sourceBytes = std::move(whole);
        } else {
            pdf_document* d = run([&](fz_context* c) { return pdf_open_document(c, name.constData()); });
            core = std::make_shared<DocCore>(d);
            struct stat after
            {
            };
            if (known && ::stat(name.constData(), &after) == 0 && sameFile(before, after)) {
                core->sourceFile = std::exchange(source, -1);
            } else if (source >= 0) {
                ::close(std::exchange(source, -1));
            }
        }
        adoptCore(std::move(core));
        m_path = path;
        if (isLocked() || !m_pages.empty() || m_repaired)
            return;
    } catch (const PDFError& e) {
        if (source >= 0)
            ::close(source);
        if (e.code() == PDFError::Memory)
            throw;
        logInfo(
            QStringLiteral("Opening %1 failed (%2); reading it again from memory.").arg(path, e.message()));
    }
    // Again from memory, where a broken cross-reference chain can be rebuilt.
    if (!f.open(QIODevice::ReadOnly))
        throw PDFError(PDFError::Generic, QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    const QByteArray data = f.readAll();
    f.close();
    loadData(data);
    m_path = path;
}

void PDFDocument::loadData(const QByteArray& data)
{
    m_path.clear();
    // Every failure while opening (or a reading without pages) gets one
    // repair attempt before the error stands.
    std::exception_ptr failure;
    try {
        Buffer buf = copiedBuffer(data);
        Core core = openCore(buf.get());
        core->sourceBytes = std::move(buf);
        adoptCore(std::move(core));
        if (isLocked() || !m_pages.empty() || m_repaired)
            return;
    } catch (const PDFError& e) {
        if (e.code() == PDFError::Memory)
            throw;
        failure = std::current_exception();
    }
    // MuPDF follows a broken chain of cross-reference sections without
    // repairing (a /Prev loop, for one); make it rebuild the table by
    // scanning the objects, and keep that reading when it finds pages.
    const qsizetype at = data.lastIndexOf("startxref");
    if (at >= 0) {
        QByteArray damaged = data;
        damaged[at + 8] = 'X';
        try {
            Buffer b2 = copiedBuffer(damaged);
            Core repairedCore = openCore(b2.get());
            const bool any = run([&](fz_context* c) { return pdf_count_pages(c, repairedCore->doc); }) > 0;
            if (any) {
                adoptCore(repairedCore);
                m_repaired = true;
                return;
            }
        } catch (const PDFError& e) {
            if (e.code() == PDFError::Memory)
                throw;
            logInfo(QStringLiteral("Rebuilding the cross-reference table failed: %1").arg(e.message()));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void PDFDocument::adoptCore(std::shared_ptr<DocCore> core)
{
    cancelFindString();
    stopPageTreeCheck();
    {
        Lock lock(m_core->mutex);
        for (auto& p : m_pages)
            if (p)
                p->setDocument(nullptr);
        dropLazyRefs();
        {
            std::lock_guard pl(m_pagesMutex);
            m_pages.clear();
        }
        m_graftCache.reset();
    }
    m_outlineRoot.reset();
    m_outlineLoaded = false;
    m_pagesLostOnLoad = 0;
    m_pageSetup = nullptr;
    m_repaired = run([&](fz_context* c) { return pdf_was_repaired(c, core->doc); });
    m_core = std::move(core);
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    m_encrypted = doc->crypt != nullptr;
    m_password.clear();
    m_treeIsFlat = false;
    if (!m_encrypted) {
        m_accessLevel = 2;
    } else if (run([&](fz_context* c) { return pdf_needs_password(c, doc); })) {
        m_accessLevel = 0;
    } else {
        const int bits = run([&](fz_context* c) { return pdf_authenticate_password(c, doc, ""); });
        m_accessLevel = (bits & 4) ? 2 : 1;
    }
    if (m_accessLevel > 0) {
        loadPages();
        startPageTreeCheck();
    }
}

std::shared_ptr<PDFPage> PDFDocument::createPage()
{
    return Engine::newPage();
}

QString PDFDocument::annotationClassFor(const QString& platformClass) const
{
    if (m_delegate) {
        const QString c = m_delegate->classForAnnotationClass(platformClass);
        if (!c.isEmpty() && Engine::hasAnnotationClass(c))
            return c;
    }
    return platformClass;
}

// ---- page tree ----------------------------------------------------------------------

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

namespace mu {

namespace {

// A go-to link of a copied page, as found in the source (all borrowed).
struct CopiedLink
{
    pdf_obj* copy; // the new annotation dictionary
    pdf_obj* dest; // its destination in the source (/Dest, or the go-to action's /D)
    bool viaAction;
    int sourceNum; // the source annotation's object number
};

// A copied widget that belongs to a field with several widgets (a radio
// group, say): the field is copied once per target and the widget joins it.
struct CopiedKid
{
    pdf_obj* copy; // the new widget dictionary
    pdf_obj* field; // its field in the source
};

pdf_obj* const kFieldKeys[] = { PDF_NAME(FT), PDF_NAME(T), PDF_NAME(V), PDF_NAME(DV), PDF_NAME(Ff),
    PDF_NAME(DA), PDF_NAME(Opt), PDF_NAME(Q) };

// What a copy of a page takes from it (inherited values resolved).
const PageKey kCopiedPageKeys[] = {
    { PDF_NAME(Contents), false },
    { PDF_NAME(Resources), true },
    { PDF_NAME(MediaBox), true },
    { PDF_NAME(CropBox), true },
    { PDF_NAME(BleedBox), false },
    { PDF_NAME(TrimBox), false },
    { PDF_NAME(ArtBox), false },
    { PDF_NAME(Rotate), true },
    { PDF_NAME(UserUnit), false },
    { PDF_NAME(Group), false },
};

pdf_obj* copyPageObjects(fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_obj* src,
    std::vector<pdf_obj*>* annots, std::vector<CopiedLink>* links, std::vector<CopiedKid>* kids)
{
    const auto& keys = kCopiedPageKeys;
    pdf_obj* page = pdf_new_dict(c, dst, 12);
    pdf_obj* result = nullptr;
    pdf_obj* newAnnots = nullptr;
    fz_var(newAnnots);
    fz_try(c)
    {
        pdf_dict_put(c, page, PDF_NAME(Type), PDF_NAME(Page));
        for (const PageKey& k : keys) {
            pdf_obj* v
                = k.inheritable ? pdf_dict_get_inheritable(c, src, k.key) : pdf_dict_get(c, src, k.key);
            if (v)
                pdf_dict_put_drop(c, page, k.key, pdf_graft_mapped_object(c, map, v));
        }
        if (!pdf_dict_get(c, page, PDF_NAME(MediaBox)))
            pdf_dict_put_rect(c, page, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
        result = pdf_add_object(c, dst, page);

        pdf_obj* srcAnnots = pdf_dict_get(c, src, PDF_NAME(Annots));
        const int n = std::min(pdf_array_len(c, srcAnnots), 100000);
        newAnnots = pdf_new_array(c, dst, n);
        std::vector<std::pair<int, pdf_obj*>> mapped; // source num -> new dict
        std::vector<pdf_obj*> ownFields; // widgets that are fields of their own
        for (int i = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(c, srcAnnots, i);
            if (!pdf_is_dict(c, a))
                continue;
            pdf_obj* shallow = pdf_copy_dict(c, a);
            pdf_obj* grafted = nullptr;
            fz_var(grafted);
            fz_var(i);
            fz_try(c)
            {
                const bool widget = pdf_name_eq(c, pdf_dict_get(c, a, PDF_NAME(Subtype)), PDF_NAME(Widget));
                pdf_obj* field = widget ? pdf_dict_get(c, a, PDF_NAME(Parent)) : nullptr;
                const bool kid = pdf_is_dict(c, field)
                    && pdf_is_array(c, pdf_dict_get(c, field, PDF_NAME(Kids)))
                    && !pdf_dict_get(c, a, PDF_NAME(T));
                if (widget && !kid)
                    for (pdf_obj* k : kFieldKeys)
                        if (!pdf_dict_get(c, shallow, k))
                            if (pdf_obj* v = pdf_dict_get_inheritable(c, a, k))
                                pdf_dict_put(c, shallow, k, v);
                pdf_dict_del(c, shallow, PDF_NAME(P));
                pdf_dict_del(c, shallow, PDF_NAME(Popup));
                pdf_dict_del(c, shallow, PDF_NAME(Parent));
                pdf_dict_del(c, shallow, PDF_NAME(IRT));
                // Destinations name pages of the source: taken off here and
                // put back by carryLinks() where the target comes along.
                CopiedLink link { nullptr, pdf_dict_get(c, a, PDF_NAME(Dest)), false, pdf_to_num(c, a) };
                pdf_dict_del(c, shallow, PDF_NAME(Dest));
                pdf_obj* act = pdf_dict_get(c, shallow, PDF_NAME(A));
                if (pdf_name_eq(c, pdf_dict_get(c, act, PDF_NAME(S)), PDF_NAME(GoTo))) {
                    if (!link.dest) {
                        link.dest = pdf_dict_get(c, act, PDF_NAME(D));
                        link.viaAction = true;
                    }
                    pdf_dict_del(c, shallow, PDF_NAME(A));
                }
                grafted = pdf_graft_mapped_object(c, map, shallow);
                pdf_obj* ind = pdf_add_object(c, dst, grafted);
                pdf_dict_put(c, ind, PDF_NAME(P), result);
                link.copy = ind;
                links->push_back(link); // also a link that lost its target on an earlier copy
                if (kid)
                    kids->push_back(CopiedKid { ind, field });
                else if (widget)
                    ownFields.push_back(ind);
                pdf_array_push(c, newAnnots, ind);
                mapped.push_back({ pdf_to_num(c, a), ind });
                annots->push_back(ind); // the array keeps it alive; borrowed here
                pdf_drop_obj(c, ind);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, shallow);
                pdf_drop_obj(c, grafted);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        }
        // Popup <-> parent pairs on the same page.
        auto find = [&](pdf_obj* o) -> pdf_obj* {
            const int num = pdf_to_num(c, o);
            for (auto& [k, v] : mapped)
                if (k == num && num > 0)
                    return v;
            return nullptr;
        };
        for (int i = 0, j = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(c, srcAnnots, i);
            if (!pdf_is_dict(c, a))
                continue;
            pdf_obj* mine = mapped[size_t(j++)].second;
            if (pdf_obj* pop = find(pdf_dict_get(c, a, PDF_NAME(Popup))))
                pdf_dict_put(c, mine, PDF_NAME(Popup), pop);
            if (pdf_obj* par = find(pdf_dict_get(c, a, PDF_NAME(Parent))))
                pdf_dict_put(c, mine, PDF_NAME(Parent), par);
            if (pdf_obj* irt = find(pdf_dict_get(c, a, PDF_NAME(IRT))))
                pdf_dict_put(c, mine, PDF_NAME(IRT), irt);
        }
        if (n > 0)
            pdf_dict_put(c, result, PDF_NAME(Annots), newAnnots);
        // Widgets that are fields of their own become fields of the target's
        // form; kids of a shared field join its copy (copyPageInto).
        for (pdf_obj* w : ownFields)
            pdf_array_push(c, formFields(c, dst), w);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, page);
        pdf_drop_obj(c, newAnnots);
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, result);
        fz_rethrow(c);
    }
    return result;
}

// Every place an object of core came from: itself, then what it was copied
// from, as the table (arrivals or fieldCopies of core) records.
std::vector<PageOrigin> originsOf(
    const Core& core, const std::vector<std::pair<int, std::vector<PageOrigin>>>& table, int num)
{
    std::vector<PageOrigin> all { PageOrigin { core, num } };
    for (const auto& [here, from] : table)
        if (here == num) {
            all.insert(all.end(), from.begin(), from.end());
            break;
        }
    return all;
}

bool intersects(const std::vector<PageOrigin>& a, const std::vector<PageOrigin>& b)
{
    for (const PageOrigin& x : a)
        for (const PageOrigin& y : b)
            if (x == y)
                return true;
    return false;
}

bool inPageTree(pdf_document* doc, int num)
{
    try {
        return run([&](fz_context* c) {
            pdf_obj* ref = pdf_new_indirect(c, doc, num, 0);
            int index = -1;
            fz_try(c)
            {
                index = pdf_lookup_page_number(c, doc, ref);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, ref);
            }
            fz_catch(c)
            {
                index = -1;
            }
            return index >= 0;
        });
    } catch (const PDFError&) {
        return false;
    }
}

// The page of dst that a link to one of these places should point to, or 0.
int pageFor(const Core& dst, const std::vector<PageOrigin>& target)
{
    for (const PageOrigin& o : target)
        if (o.core.lock() == dst && inPageTree(dst->doc, o.num))
            return o.num;
    for (const auto& [here, from] : dst->arrivals)
        if (intersects(from, target) && inPageTree(dst->doc, here))
            return here;
    return 0;
}

void writeLink(const Core& dst, const PendingLink& link, int pageNum)
{
    pdf_document* doc = dst->doc;
    run([&](fz_context* c) {
        pdf_obj* annot = pdf_new_indirect(c, doc, link.annotation, 0);
        pdf_obj* arr = nullptr;
        fz_var(arr);
        fz_try(c)
        {
            arr = pdf_new_array(c, doc, int(link.args.size()) + 2);
            pdf_array_push_drop(c, arr, pdf_new_indirect(c, doc, pageNum, 0));
            pdf_array_push_name(c, arr, link.fit.isEmpty() ? "Fit" : link.fit.constData());
            for (double v : link.args) {
                if (std::isnan(v))
                    pdf_array_push(c, arr, PDF_NULL);
                else
                    pdf_array_push_real(c, arr, v);
            }
            if (link.viaAction) {
                pdf_obj* a = pdf_dict_put_dict(c, annot, PDF_NAME(A), 2);
                pdf_dict_put(c, a, PDF_NAME(S), PDF_NAME(GoTo));
                pdf_dict_put(c, a, PDF_NAME(D), arr);
            } else {
                pdf_dict_put(c, annot, PDF_NAME(Dest), arr);
            }
        }
        fz_always(c)
        {
            pdf_drop_obj(c, arr);
            pdf_drop_obj(c, annot);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
}

// The target of a copied link as seen from the source; false when it has none
// that can follow it (a destination into nowhere).
bool targetOf(const Core& src, const CopiedLink& copied, PendingLink* out)
{
    for (const PendingLink& p : src->pendingLinks)
        if (p.annotation == copied.sourceNum) {
            const int annotation = out->annotation;
            *out = p;
            out->annotation = annotation;
            return true;
        }
    if (!copied.dest)
        return false;
    pdf_document* doc = src->doc;
    pdf_obj* arr = resolveNamed(doc, copied.dest);
    if (!arr)
        return false;
    pdf_obj* first = arrayGet(arr, 0);
    int num = objNum(first);
    if (num <= 0 && isNumber(first)) { // a page index, as some writers put it
        const int index = intOf(first);
        try {
            num = run([&](fz_context* c) { return pdf_to_num(c, pdf_lookup_page_obj(c, doc, index)); });
        } catch (const PDFError&) {
            num = 0;
        }
    }
    if (num <= 0)
        return false;
    out->target = originsOf(src, src->arrivals, num);
    out->fit = nameOf(arrayGet(arr, 1)).toLatin1();
    out->args.clear();
    for (int i = 2, n = std::min(arrayLength(arr), 6); i < n; ++i) {
        pdf_obj* v = arrayGet(arr, i);
        out->args.push_back(isNumber(v) ? realOf(v) : std::nan(""));
    }
    out->viaAction = copied.viaAction;
    return true;
}

// A name for a new top-level field of doc that no field there has yet.
QByteArray uniqueFieldName(fz_context* c, pdf_obj* fields, const QByteArray& wanted)
{
    const int n = std::min(pdf_array_len(c, fields), 100000);
    auto taken = [&](const QByteArray& name) {
        for (int i = 0; i < n; ++i)
            if (name == pdf_to_text_string(c, pdf_dict_get(c, pdf_array_get(c, fields, i), PDF_NAME(T))))
                return true;
        return false;
    };
    QByteArray name = wanted;
    for (int i = 2; taken(name) && i < 10000; ++i)
        name = wanted + ' ' + QByteArray::number(i);
    return name;
}

// Puts a copied widget under the copy of its source field in dst (made the
// first time a widget of that field arrives, with a name no other field of
// dst has), so that widgets of one radio group stay one group.
void joinFieldCopy(const Core& dst, const Core& src, pdf_graft_map* map, const CopiedKid& kid)
{
    const std::vector<PageOrigin> origins = originsOf(src, src->fieldCopies, objNum(kid.field));
    int fieldNum = 0;
    for (const auto& [here, from] : dst->fieldCopies)
        if (intersects(from, origins)) {
            fieldNum = here;
            break;
        }
    pdf_document* doc = dst->doc;
    run([&](fz_context* c) {
        pdf_obj* field = nullptr;
        fz_var(field);
        fz_try(c)
        {
            if (fieldNum > 0) {
                field = pdf_new_indirect(c, doc, fieldNum, 0);
            } else {
                pdf_obj* fresh = pdf_new_dict(c, doc, 10);
                fz_try(c)
                {
                    for (pdf_obj* k : kFieldKeys)
                        if (pdf_obj* v = pdf_dict_get_inheritable(c, kid.field, k))
                            pdf_dict_put_drop(c, fresh, k, pdf_graft_mapped_object(c, map, v));
                    pdf_obj* fields = formFields(c, doc);
                    const char* t = pdf_dict_get_text_string(c, fresh, PDF_NAME(T));
                    const QByteArray name = uniqueFieldName(c, fields, QByteArray(*t ? t : "Field"));
                    pdf_dict_put_text_string(c, fresh, PDF_NAME(T), name.constData());
                    pdf_dict_put_array(c, fresh, PDF_NAME(Kids), 2);
                    field = pdf_add_object(c, doc, fresh);
                    pdf_array_push(c, fields, field);
                }
                fz_always(c)
                {
                    pdf_drop_obj(c, fresh);
                }
                fz_catch(c)
                {
                    fz_rethrow(c);
                }
            }
            pdf_obj* list = pdf_dict_get(c, field, PDF_NAME(Kids));
            if (!pdf_is_array(c, list))
                list = pdf_dict_put_array(c, field, PDF_NAME(Kids), 2);
            pdf_array_push(c, list, kid.copy);
            pdf_dict_put(c, kid.copy, PDF_NAME(Parent), field);
            if (fieldNum <= 0)
                fieldNum = pdf_to_num(c, field);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, field);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    if (std::none_of(dst->fieldCopies.begin(), dst->fieldCopies.end(),
            [&](const auto& e) { return e.first == fieldNum; }))
        dst->fieldCopies.emplace_back(fieldNum, origins);
}

} // namespace

pdf_obj* copyPageInto(
    const Core& dst, const Core& src, pdf_graft_map* map, pdf_obj* srcPage, std::vector<pdf_obj*>* annots)
{
    std::vector<CopiedLink> links;
    std::vector<CopiedKid> kids;
    Obj page(run(
        [&](fz_context* c) { return copyPageObjects(c, map, dst->doc, srcPage, annots, &links, &kids); }));
    for (const CopiedKid& k : kids)
        joinFieldCopy(dst, src, map, k);
    const int pageNum = objNum(page.get());
    // The new page stands for the source page and whatever that came from.
    std::vector<PageOrigin> origins = originsOf(src, src->arrivals, objNum(srcPage));
    dst->arrivals.emplace_back(pageNum, origins);
    // Links waiting for this page.
    std::erase_if(dst->pendingLinks, [&](const PendingLink& p) {
        if (!intersects(p.target, origins))
            return false;
        writeLink(dst, p, pageNum);
        return true;
    });
    // The copied page's own links.
    for (const CopiedLink& l : links) {
        PendingLink link;
        link.annotation = objNum(l.copy);
        if (!targetOf(src, l, &link))
            continue;
        if (const int target = pageFor(dst, link.target))
            writeLink(dst, link, target);
        else
            dst->pendingLinks.push_back(std::move(link));
    }
    return page.release();
}

pdf_obj* copyPageWithin(const Core& core, pdf_obj* srcPage)
{
    pdf_document* doc = core->doc;
    Obj page(run([&](fz_context* c) {
        pdf_obj* d = pdf_new_dict(c, doc, 12);
        pdf_obj* result = nullptr;
        fz_try(c)
        {
            pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(Page));
            for (const PageKey& k : kCopiedPageKeys) {
                pdf_obj* v = k.inheritable ? pdf_dict_get_inheritable(c, srcPage, k.key)
                                           : pdf_dict_get(c, srcPage, k.key);
                // Objects of their own are shared; direct values are the copy's.
                if (v)
                    pdf_dict_put_drop(
                        c, d, k.key, pdf_is_indirect(c, v) ? pdf_keep_obj(c, v) : pdf_deep_copy_obj(c, v));
            }
            if (!pdf_dict_get(c, d, PDF_NAME(MediaBox)))
                pdf_dict_put_rect(c, d, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
            result = pdf_add_object(c, doc, d);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, d);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return result;
    }));
    // The new page stands for the page and whatever that came from.
    core->arrivals.emplace_back(objNum(page.get()), originsOf(core, core->arrivals, objNum(srcPage)));
    return page.release();
}

pdf_obj* formFields(fz_context* c, pdf_document* doc)
{
    pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(c, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(c, form)) {
        form = pdf_add_new_dict(c, doc, 2);
        pdf_dict_put_drop(c, root, PDF_NAME(AcroForm), form);
    }
    pdf_obj* fields = pdf_dict_get(c, form, PDF_NAME(Fields));
    if (!pdf_is_array(c, fields))
        fields = pdf_dict_put_array(c, form, PDF_NAME(Fields), 4);
    if (!pdf_dict_get(c, form, PDF_NAME(DA))) {
        const char* da = "/Helv 0 Tf 0 g";
        pdf_dict_put_string(c, form, PDF_NAME(DA), da, strlen(da));
    }
    return fields;
}

} // namespace mu

struct PDFDocument::GraftCache
{
    std::vector<std::pair<std::weak_ptr<DocCore>, GraftMap>> maps;
};

PDFResult<void> PDFDocument::insertPage(const std::shared_ptr<PDFPage>& page, qint64 index)
{
    return guardPDF("insertPage", [&] {
        if (!page)
            throw PDFError(PDFError::Range, QStringLiteral("No page to insert."));
        if (page->document() == this)
            throw PDFError(PDFError::Range, QStringLiteral("The page is already in this document."));
        const Core src = page->core();
        std::unique_lock<DocMutex> a(m_core->mutex, std::defer_lock), b(src->mutex, std::defer_lock);
        if (src == m_core)
            a.lock();
        else
            std::lock(a, b);
        // Checked before the page leaves its document, which keeps it when
        // it cannot come here.
        if (isLocked())
            throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
        if (index < 0 || index > qint64(m_pages.size()))
            throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
        PDFDocument* other = page->document();
        const qint64 from = other ? other->indexForPage(page.get()) : PDFNotFound;
        if (from != PDFNotFound)
            other->removePageAtIndex(from);
        try {
            placePage(page, index);
        } catch (...) {
            if (from != PDFNotFound) {
                try {
                    other->placePage(page, from);
                } catch (const PDFError& e) {
                    logWarning(
                        QStringLiteral("A page that could not be moved could not be put back either: %1")
                            .arg(e.message()));
                }
            }
            throw;
        }
    });
}

void PDFDocument::placePage(const std::shared_ptr<PDFPage>& page, qint64 index)
{
    const Core src = page->core();
    std::unique_lock<DocMutex> a(m_core->mutex, std::defer_lock), b(src->mutex, std::defer_lock);
    if (src == m_core)
        a.lock();
    else
        std::lock(a, b);
    if (isLocked())
        throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
    if (index < 0 || index > qint64(m_pages.size()))
        throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
    m_core->prepareForEdit();
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    pdf_obj* obj = page->pageObject();
    std::vector<pdf_obj*> annotDicts;
    const bool moved = src != m_core;
    if (moved) {
        if (!m_graftCache)
            m_graftCache = std::make_shared<GraftCache>();
        auto& maps = m_graftCache->maps;
        std::erase_if(maps, [](const auto& e) { return e.first.expired(); });
        pdf_graft_map* m = nullptr;
        for (auto& [weak, map] : maps)
            if (weak.lock() == src)
                m = map.get();
        if (!m) {
            if (maps.size() >= 4)
                maps.erase(maps.begin());
            maps.emplace_back(src, GraftMap(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); })));
            m = maps.back().second.get();
        }
        obj = copyPageInto(m_core, src, m, obj, &annotDicts);
    } else {
        obj = keep(obj);
    }
    Obj held(obj);
    run([&](fz_context* c) {
        pdf_obj* pages = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(c, pages, PDF_NAME(Kids));
        pdf_array_insert(c, kids, obj, int(index));
        pdf_dict_put(c, obj, PDF_NAME(Parent), pages);
        pdf_dict_put_int(c, pages, PDF_NAME(Count), pdf_array_len(c, kids));
    });
    {
        std::lock_guard pl(m_pagesMutex);
        m_pages.insert(m_pages.begin() + index, page);
    }
    if (moved) {
        page->bind(m_core, obj, this);
        page->rebindAnnotations(annotDicts);
    } else {
        page->setDocument(this);
    }
    page->changed();
}

std::shared_ptr<PDFPage> PDFDocument::removePageAtIndex(qint64 index)
{
    Lock lock(m_core->mutex);
    if (index < 0 || index >= qint64(m_pages.size()))
        throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    run([&](fz_context* c) {
        pdf_obj* pages = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(c, pages, PDF_NAME(Kids));
        pdf_array_delete(c, kids, int(index));
        pdf_dict_put_int(c, pages, PDF_NAME(Count), pdf_array_len(c, kids));
    });
    auto page = m_pages[size_t(index)];
    {
        std::lock_guard pl(m_pagesMutex);
        m_pages.erase(m_pages.begin() + index);
    }
    page->setDocument(nullptr);
    page->changed();
    return page;
}

void PDFDocument::exchangePageAtIndex(qint64 a, qint64 b)
{
    Lock lock(m_core->mutex);
    const qint64 n = qint64(m_pages.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        throw PDFError(PDFError::Range, QStringLiteral("Page index out of range."));
    if (a == b)
        return;
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    pdf_obj* oa = m_pages[size_t(a)]->pageObject();
    pdf_obj* ob = m_pages[size_t(b)]->pageObject();
    run([&](fz_context* c) {
        pdf_obj* kids = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages/Kids");
        pdf_array_put(c, kids, int(a), ob);
        pdf_array_put(c, kids, int(b), oa);
    });
    {
        std::lock_guard pl(m_pagesMutex);
        std::swap(m_pages[size_t(a)], m_pages[size_t(b)]);
    }
    m_pages[size_t(a)]->changed();
    m_pages[size_t(b)]->changed();
}

// ---- security ---------------------------------------------------------------------------

bool PDFDocument::isEncrypted() const
{
    return m_encrypted;
}
bool PDFDocument::isLocked() const
{
    return m_accessLevel == 0;
}
int PDFDocument::permissionsStatus() const
{
    return m_accessLevel;
}

bool PDFDocument::unlockWithPassword(const QString& password)
{
    int before = 0, after = 0;
    {
        Lock lock(m_core->mutex);
        if (!m_encrypted)
            return true;
        pdf_document* doc = m_core->doc;
        const QByteArray pw = password.toUtf8();
        const int bits
            = run([&](fz_context* c) { return pdf_authenticate_password(c, doc, pw.constData()); });
        if (bits == 0 || !(bits & 6))
            return false;
        before = m_accessLevel;
        after = std::max(m_accessLevel, (bits & 4) ? 2 : 1);
        m_accessLevel = after;
        m_password = pw;
        if (before == 0) {
            loadPages();
            startPageTreeCheck();
        }
    }
    if (after > before) {
        if (m_delegate)
            m_delegate->documentDidUnlock(*this);
        post(PDFNotification::DidUnlock);
    }
    return true;
}

bool PDFDocument::allowsCopying() const
{
    if (m_accessLevel == 2)
        return true;
    if (m_accessLevel == 0)
        return false;
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    return run([&](fz_context* c) { return pdf_has_permission(c, doc, FZ_PERMISSION_COPY); });
}

bool PDFDocument::allowsPrinting() const
{
    if (m_accessLevel == 2)
        return true;
    if (m_accessLevel == 0)
        return false;
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    return run([&](fz_context* c) { return pdf_has_permission(c, doc, FZ_PERMISSION_PRINT); });
}

bool PDFDocument::grantsEveryPermission() const
{
    if (m_accessLevel == 2)
        return true;
    if (m_accessLevel == 0)
        return false;
    const int every = PDF_PERM_PRINT | PDF_PERM_MODIFY | PDF_PERM_COPY | PDF_PERM_ANNOTATE | PDF_PERM_FORM
        | PDF_PERM_ASSEMBLE | PDF_PERM_PRINT_HQ;
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    return run([&](fz_context* c) { return (pdf_document_permissions(c, doc) & every) == every; });
}

// ---- attributes -------------------------------------------------------------------------

namespace {
const QString kStringKeys[] = { PDFDocumentAttribute::Title, PDFDocumentAttribute::Author,
    PDFDocumentAttribute::Subject, PDFDocumentAttribute::Creator, PDFDocumentAttribute::Producer };
const QString kDateKeys[] = { PDFDocumentAttribute::CreationDate, PDFDocumentAttribute::ModificationDate };
} // namespace

QVariantMap PDFDocument::documentAttributes() const
{
    QVariantMap m;
    Lock lock(m_core->mutex);
    if (isLocked())
        return m;
    pdf_document* doc = m_core->doc;
    pdf_obj* info = run([&](fz_context* c) { return pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Info)); });
    if (!info)
        return m;
    auto get = [&](const QString& key) {
        const QByteArray k = key.toLatin1();
        return run([&](fz_context* c) { return pdf_dict_gets(c, info, k.constData()); });
    };
    for (const QString& k : kStringKeys)
        if (pdf_obj* v = get(k))
            m.insert(k, textOf(v));
    for (const QString& k : kDateKeys)
        if (pdf_obj* v = get(k)) {
            const int64_t secs = run([&](fz_context* c) { return pdf_to_date(c, v); });
            if (secs > 0)
                m.insert(k, QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()));
        }
    if (pdf_obj* v = get(PDFDocumentAttribute::Keywords))
        m.insert(PDFDocumentAttribute::Keywords, PDFKeywords::split(textOf(v)));
    return m;
}

void PDFDocument::setDocumentAttributes(const QVariantMap& attributes)
{
    Lock lock(m_core->mutex);
    m_core->prepareForEdit();
    pdf_document* doc = m_core->doc;
    pdf_obj* info = run([&](fz_context* c) {
        pdf_obj* i = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Info));
        if (!pdf_is_dict(c, i)) {
            i = pdf_add_new_dict(c, doc, 8);
            // The first new object of a file read may open a new section of
            // its cross-reference table with a trailer of its own: the
            // trailer is asked for once the dictionary is made (the one
            // before would be written nowhere).
            pdf_dict_put_drop(c, pdf_trailer(c, doc), PDF_NAME(Info), i);
        }
        return i;
    });
    auto del = [&](const QString& key) {
        const QByteArray k = key.toLatin1();
        run([&](fz_context* c) { pdf_dict_dels(c, info, k.constData()); });
    };
    auto putString = [&](const QString& key, const QString& value) {
        const QByteArray k = key.toLatin1(), v = value.toUtf8(), whole = textStringWithNul(value);
        run([&](fz_context* c) {
            pdf_obj* name = pdf_new_name(c, k.constData());
            fz_try(c)
            {
                if (whole.isEmpty())
                    pdf_dict_put_text_string(c, info, name, v.constData());
                else
                    pdf_dict_put_string(c, info, name, whole.constData(), size_t(whole.size()));
            }
            fz_always(c)
            {
                pdf_drop_obj(c, name);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        });
    };
    for (const QString& k : kStringKeys) {
        if (attributes.contains(k) && !attributes.value(k).toString().isEmpty())
            putString(k, attributes.value(k).toString());
        else
            del(k);
    }
    const QStringList words = attributes.value(PDFDocumentAttribute::Keywords).toStringList();
    if (words.isEmpty())
        del(PDFDocumentAttribute::Keywords);
    else
        putString(PDFDocumentAttribute::Keywords, PDFKeywords::join(words));
    for (const QString& k : kDateKeys) {
        const QDateTime t = attributes.value(k).toDateTime();
        if (!t.isValid()) {
            del(k);
            continue;
        }
        const QByteArray kk = k.toLatin1();
        const int64_t secs = t.toSecsSinceEpoch();
        run([&](fz_context* c) {
            pdf_obj* name = pdf_new_name(c, kk.constData());
            fz_try(c)
            {
                pdf_dict_put_date(c, info, name, secs);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, name);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        });
    }
}

std::shared_ptr<PDFOutline> PDFDocument::outlineRoot() const
{
    Lock lock(m_core->mutex);
    if (isLocked())
        return nullptr;
    if (!m_outlineLoaded) {
        m_outlineLoaded = true;
        m_outlineRoot = PDFOutline::read(const_cast<PDFDocument&>(*this));
    }
    return m_outlineRoot;
}

void PDFDocument::setOutlineRoot(std::shared_ptr<PDFOutline> root)
{
    Lock lock(m_core->mutex);
    m_outlineLoaded = true;
    m_outlineRoot = std::move(root);
    if (m_outlineRoot)
        m_outlineRoot->setDocument(this);
}

// ---- page labels ----------------------------------------------------------------------------

namespace {

QString roman(qint64 n)
{
    if (n <= 0 || n >= 40000)
        return QString::number(n);
    static const std::pair<int, const char*> table[]
        = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" },
              { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    QString s;
    for (auto [v, t] : table)
        while (n >= v) {
            s += QLatin1String(t);
            n -= v;
        }
    return s;
}

QString letters(qint64 n)
{
    if (n <= 0 || n > 100000)
        return QString::number(n);
    const QChar ch(char16_t(u'a' + (n - 1) % 26));
    return QString(int((n - 1) / 26 + 1), ch);
}

QString styledNumber(const QString& style, qint64 value)
{
    if (style == QLatin1String("D"))
        return QString::number(value);
    if (style == QLatin1String("r"))
        return roman(value);
    if (style == QLatin1String("R"))
        return roman(value).toUpper();
    if (style == QLatin1String("a"))
        return letters(value);
    if (style == QLatin1String("A"))
        return letters(value).toUpper();
    return QString();
}

} // namespace

QString PDFDocument::labelForPageIndex(qint64 index) const
{
    Lock lock(m_core->mutex);
    pdf_document* doc = m_core->doc;
    // Number tree walk: bounded depth and size, each node once.
    qint64 bestKey = -1;
    pdf_obj* best = nullptr;
    run([&](fz_context* c) {
        pdf_obj* tree = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/PageLabels");
        if (!pdf_is_dict(c, tree))
            return;
        pdf_obj* stack[64];
        int depth = 0;
        int visited = 0;
        stack[depth++] = tree;
        while (depth > 0 && visited < 10000) {
            pdf_obj* node = stack[--depth];
            ++visited;
            pdf_obj* nums = pdf_dict_get(c, node, PDF_NAME(Nums));
            const int n = pdf_array_len(c, nums);
            for (int i = 0; i + 1 < n; i += 2) {
                const qint64 key = pdf_to_int64(c, pdf_array_get(c, nums, i));
                if (key <= index && key > bestKey) {
                    bestKey = key;
                    best = pdf_array_get(c, nums, i + 1);
                }
            }
            pdf_obj* kids = pdf_dict_get(c, node, PDF_NAME(Kids));
            const int k = pdf_array_len(c, kids);
            for (int i = 0; i < k && depth < 64; ++i)
                if (pdf_obj* kid = pdf_array_get(c, kids, i); pdf_is_dict(c, kid) && kid != node)
                    stack[depth++] = kid;
        }
    });
    if (!best)
        return QString::number(index + 1);
    QString prefix;
    QString style;
    qint64 start = 1;
    prefix = textOf(run([&](fz_context* c) { return pdf_dict_get(c, best, PDF_NAME(P)); }));
    const char* s = run([&](fz_context* c) { return pdf_to_name(c, pdf_dict_get(c, best, PDF_NAME(S))); });
    style = QString::fromLatin1(s ? s : "");
    pdf_obj* st = run([&](fz_context* c) { return pdf_dict_gets(c, best, "St"); });
    if (st)
        start = run([&](fz_context* c) { return pdf_to_int64(c, st); });
    return prefix + styledNumber(style, start + (index - bestKey));
}

bool hasPageLabels(const PDFDocument& document)
{
    const std::shared_ptr<DocCore> core = document.core();
    Lock lock(core->mutex);
    pdf_document* doc = core->doc;
    return run([&](fz_context* c) {
        return pdf_is_dict(c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/PageLabels"));
    });
}

namespace {

// One range of a /PageLabels tree: from its first page on, the prefix and
// the numbering in the style counting from first (no style: the prefix only).
struct LabelRange
{
    qint64 page = 0;
    QString prefix;
    QString style;
    qint64 first = 1;
    QString labelAt(qint64 index) const
    {
        return style.isEmpty() ? prefix : prefix + styledNumber(style, first + (index - page));
    }
};

// The range a label starts: numbered when it ends in a decimal number or in
// a roman numeral standing alone or after a sign; else the label as prefix.
LabelRange rangeStartingWith(const QString& label, qint64 page)
{
    LabelRange plain { page, label, QString(), 1 };
    qsizetype cut = label.size();
    while (cut > 0 && label.at(cut - 1).isDigit() && label.at(cut - 1).unicode() < 128)
        --cut;
    if (cut < label.size() && label.size() - cut <= 9) {
        const LabelRange r { page, label.left(cut), QStringLiteral("D"), label.mid(cut).toLongLong() };
        return r.first > 0 && r.labelAt(page) == label ? r : plain;
    }
    for (const bool upper : { false, true }) {
        const QString digits = upper ? QStringLiteral("IVXLCDM") : QStringLiteral("ivxlcdm");
        cut = label.size();
        while (cut > 0 && digits.contains(label.at(cut - 1)))
            --cut;
        if (cut == label.size() || (cut > 0 && label.at(cut - 1).isLetter()))
            continue;
        const QString numeral = label.mid(cut).toLower();
        qint64 value = 0;
        for (qsizetype i = 0; i < numeral.size(); ++i) {
            static const QString kDigits = QStringLiteral("ivxlcdm");
            static const int kValues[] = { 1, 5, 10, 50, 100, 500, 1000 };
            const int v = kValues[kDigits.indexOf(numeral.at(i))];
            const int next = i + 1 < numeral.size() ? kValues[kDigits.indexOf(numeral.at(i + 1))] : 0;
            value += v < next ? -v : v;
        }
        const LabelRange r { page, label.left(cut), upper ? QStringLiteral("R") : QStringLiteral("r"),
            value };
        if (value > 0 && r.labelAt(page) == label)
            return r;
    }
    return plain;
}

} // namespace

void setPageLabels(PDFDocument& document, const QStringList& labels)
{
    bool numbers = true;
    for (qsizetype i = 0; i < labels.size() && numbers; ++i)
        numbers = labels.at(i) == QString::number(i + 1);
    std::vector<LabelRange> ranges;
    if (!numbers) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (ranges.empty() || ranges.back().labelAt(i) != labels.at(i))
                ranges.push_back(rangeStartingWith(labels.at(i), i));
    }
    const std::shared_ptr<DocCore> core = document.core();
    Lock lock(core->mutex);
    core->prepareForEdit();
    pdf_document* doc = core->doc;
    run([&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
        if (!pdf_is_dict(c, root))
            return;
        if (ranges.empty()) {
            pdf_dict_dels(c, root, "PageLabels");
            return;
        }
        pdf_obj* tree = pdf_add_new_dict(c, doc, 1);
        fz_try(c)
        {
            pdf_obj* nums = pdf_dict_put_array(c, tree, PDF_NAME(Nums), int(ranges.size() * 2));
            for (const LabelRange& r : ranges) {
                pdf_array_push_int(c, nums, r.page);
                pdf_obj* entry = pdf_array_push_dict(c, nums, 3);
                if (!r.style.isEmpty()) {
                    pdf_dict_put_name(c, entry, PDF_NAME(S), r.style.toLatin1().constData());
                    if (r.first != 1)
                        pdf_dict_puts_drop(c, entry, "St", pdf_new_int(c, r.first));
                }
                if (!r.prefix.isEmpty())
                    pdf_dict_put_text_string(c, entry, PDF_NAME(P), r.prefix.toUtf8().constData());
            }
            pdf_dict_puts(c, root, "PageLabels", tree);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, tree);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
}

// ---- text and find ------------------------------------------------------------------------------

QString PDFDocument::string() const
{
    QString s;
    for (const auto& p : pages())
        s += p->string();
    return s;
}

std::vector<PDFSelection> PDFDocument::findString(const QString& text, unsigned options) const
{
    std::vector<PDFSelection> out;
    if (text.isEmpty())
        return out;
    const Qt::CaseSensitivity cs
        = (options & PDFFindCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& p : pages())
        for (qsizetype i : matchesIn(p->string(), text, cs))
            out.push_back(PDFSelection(p, i, text.size()));
    return out;
}

void PDFDocument::beginFindString(const QString& text, unsigned options)
{
    cancelFindString();
    std::lock_guard l(m_findMutex);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_findCancel = cancel;
    m_findRunning = running;
    const auto snapshot = pages();
    // Readers of their own can read the pages of an unchanged document on
    // other threads (PageTextReader.h); each page needs its object number.
    std::optional<FindSource> source;
    std::vector<int> pageObjects;
    const int threads = m_findThreads >= 0 ? m_findThreads : findThreadCount(snapshot.size());
    if (threads > 0 && !text.isEmpty()) {
        Lock lock(m_core->mutex);
        source = findSourceOf(m_core, m_password);
        pageObjects.reserve(snapshot.size());
        for (const auto& p : snapshot) {
            pdf_obj* obj = p->pageObject();
            pageObjects.push_back(run([&](fz_context* c) { return objectNumber(c, obj); }));
        }
    }
    m_findThread = Dispatch::thread(
        "Finding", [this, text, options, cancel, running, snapshot, source, pageObjects, threads] {
            post(PDFNotification::DidBeginFind);
            // What the find cannot go on with (a page whose text does not fit in
            // memory) ends it as if it had come to the last page: the user is
            // told, and the document is not left finding forever.
            Dispatch::guard("Finding", [&] {
                const Qt::CaseSensitivity cs
                    = (options & PDFFindCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                const auto report = [&](size_t pi, const std::vector<qsizetype>& offsets) {
                    for (qsizetype i : offsets) {
                        if (*cancel)
                            return;
                        const PDFSelection sel(snapshot[pi], i, text.size());
                        if (m_delegate)
                            m_delegate->didMatchString(sel);
                        if (matchHandler)
                            matchHandler(sel);
                    }
                    if (!*cancel)
                        post(PDFNotification::DidEndPageFind,
                            { { PDFNotification::PageIndexKey, qint64(pi) } });
                };
                // A page the readers leave is read through the document.
                const auto findThrough = [&](size_t pi) {
                    QString s;
                    try {
                        s = snapshot[pi]->string();
                    } catch (const PDFError& e) {
                        logWarning(QStringLiteral("Find skipped page %1: %2").arg(pi + 1).arg(e.message()));
                    }
                    report(pi, matchesIn(s, text, cs));
                };
                if (source) {
                    findInPages(
                        *source, pageObjects, text, cs, threads, *cancel, [&](size_t pi, PageMatches&& page) {
                            if (page.read)
                                report(pi, page.offsets);
                            else
                                findThrough(pi);
                        });
                } else {
                    for (size_t pi = 0; pi < snapshot.size() && !*cancel; ++pi)
                        findThrough(pi);
                }
            });
            // Not finding any more by the time the end is announced: an observer
            // that sees isFinding() then knows the end is that of an older find.
            *running = false;
            post(PDFNotification::DidEndFind);
        });
}

void PDFDocument::setFindThreads(int threads)
{
    m_findThreads = threads;
}

quint64 PDFDocument::pagesReadOnFindThreads()
{
    return pagesReadByFindReaders();
}

bool PDFDocument::isFinding() const
{
    std::lock_guard l(m_findMutex);
    return m_findRunning && *m_findRunning;
}

void PDFDocument::cancelFindString()
{
    std::thread t;
    {
        std::lock_guard l(m_findMutex);
        if (m_findCancel)
            *m_findCancel = true;
        t = std::move(m_findThread);
    }
    if (t.joinable()) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

void PDFDocument::waitForFind()
{
    std::thread t;
    {
        std::lock_guard l(m_findMutex);
        t = std::move(m_findThread);
    }
    if (t.joinable())
        t.join();
}

} // namespace plat
