#include "platform/pdf/Engine.h"
#include "platform/pdf/LogSubject.h"

#include "platform/base/Log.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"

#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

PDFError::PDFError(int code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

namespace {

// ---- locks ---------------------------------------------------------------
// MuPDF's locks, each held by one thread at a time. A thread that asks again
// for a lock it holds (MuPDF allocating inside a look-up in its store, or
// dropping a font while it scavenges the store for a glyph's memory) is let
// through and counted: with a plain mutex it would wait for itself for
// ever. Such a request is a path to mend (Engine::lockReentries()); what
// runs under the outer hold is kept safe by admit() below.
std::mutex g_locks[FZ_LOCK_MAX];
// How many times this thread holds each lock.
thread_local int t_held[FZ_LOCK_MAX] = {};
std::atomic<quint64> g_reentries { 0 };
void lockFn(void*, int lock)
{
    if (t_held[lock]++ > 0) {
        g_reentries.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_locks[lock].lock();
}
void unlockFn(void*, int lock)
{
    if (--t_held[lock] == 0)
        g_locks[lock].unlock();
}
fz_locks_context g_locksContext { nullptr, lockFn, unlockFn };

// ---- bounded allocator ----------------------------------------------------
// The total in use is counted in the blocks' usable sizes, which the system
// allocator keeps (a header of our own would add to every one of the
// hundreds of thousands of small objects a large document parses into), so
// the limit can be enforced across all threads.
std::atomic<std::size_t> g_inUse { 0 };
std::atomic<std::size_t> g_limit { std::size_t(1024) << 20 };
std::atomic<qint64> g_maxPixels { qint64(400) * 1000 * 1000 };
std::atomic<bool> g_checkTreesInBackground { true };
// Net bytes allocated by the calling thread (blocks freed by another thread
// count there); differences measure what one operation keeps.
thread_local std::int64_t t_allocated = 0;

bool reserve(std::size_t n)
{
    std::size_t cur = g_inUse.load(std::memory_order_relaxed);
    do {
        if (n > g_limit.load(std::memory_order_relaxed) || cur > g_limit.load(std::memory_order_relaxed) - n)
            return false;
    } while (!g_inUse.compare_exchange_weak(cur, cur + n, std::memory_order_relaxed));
    return true;
}

// The cookie of the drawing or reading running on this thread (see
// mu::AllocationCancel): once it is cancelled, the thread's allocations fail.
thread_local fz_cookie* t_cancel = nullptr;

bool cancelled()
{
    return t_cancel && std::atomic_ref<int>(t_cancel->abort).load(std::memory_order_relaxed) != 0;
}

// Counts n bytes more in use, or refuses them (false): beyond the limit, or
// when the thread's work is cancelled. On a refusal MuPDF frees what its
// store keeps, so never refused while the thread holds the allocation lock
// twice (inside a walk through the store, which it would change under the
// walk) or MuPDF's FreeType lock (dropping a font there would free a face
// inside FreeType's work on another). FreeType's own allocations (a glyph's
// outline and bitmap) are counted, and the drawing ends at the next
// allocation outside it.
bool admit(std::size_t n)
{
    if (t_held[FZ_LOCK_ALLOC] > 1 || t_held[FZ_LOCK_FREETYPE] > 0) {
        g_inUse += n;
        return true;
    }
    return !cancelled() && reserve(n);
}

void* allocFn(void*, size_t size)
{
    if (!admit(size))
        return nullptr;
    void* p = std::malloc(size);
    if (!p) {
        g_inUse -= size;
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(p);
    g_inUse += usable - size; // a block can be a little larger than asked
    t_allocated += std::int64_t(usable);
    return p;
}

void freeFn(void*, void* ptr)
{
    if (!ptr)
        return;
    const std::size_t usable = malloc_usable_size(ptr);
    g_inUse -= usable;
    t_allocated -= std::int64_t(usable);
    std::free(ptr);
}

void* reallocFn(void* user, void* ptr, size_t size)
{
    if (!ptr)
        return allocFn(user, size);
    if (size == 0) {
        freeFn(user, ptr);
        return nullptr;
    }
    const std::size_t old = malloc_usable_size(ptr);
    // A block that holds the size asked keeps it, unless most of it would lie
    // unused: growths into the room given below, and small shrinks, copy
    // nothing.
    if (size <= old && size >= old / 2)
        return ptr;
    if (size > old && !admit(size - old))
        return nullptr;
    // MuPDF grows some blocks a little at a time (a document's object table
    // by one entry per new object): a large block that grows is given room
    // ahead, so that it is not copied at every step. The room is counted
    // like the rest of the block.
    std::size_t room = size > old && size >= (std::size_t(4) << 10) ? size / 2 : 0;
    if (room && !reserve(room))
        room = 0;
    void* q = std::realloc(ptr, size + room);
    if (!q && room) {
        g_inUse -= room;
        room = 0;
        q = std::realloc(ptr, size);
    }
    if (!q) {
        if (size > old)
            g_inUse -= size - old;
        return nullptr;
    }
    // Counted so far: the larger of the old block and the size asked, and
    // the room.
    const std::size_t counted = std::max(size, old) + room;
    const std::size_t usable = malloc_usable_size(q);
    if (usable >= counted)
        g_inUse += usable - counted;
    else
        g_inUse -= counted - usable;
    t_allocated += std::int64_t(usable) - std::int64_t(old);
    return q;
}

fz_alloc_context g_allocContext { nullptr, allocFn, reallocFn, freeFn };

// ---- messages --------------------------------------------------------------
// MuPDF warns once per damaged object and reports every error it throws,
// also those it catches itself while it repairs a file: a hostile file can
// produce millions. Each kind of message (its text with the numbers taken
// out) is logged once per file; the repeats are counted, and told at the
// next flush (Engine::flushMessages) as one line per kind and file.

// The file the messages of this thread are about (none: not known).
thread_local const QString* t_logSubject = nullptr;

// "file.pdf: text" when the file is known.
QString aboutSubject(const QString& text)
{
    if (!t_logSubject || t_logSubject->isEmpty())
        return text;
    return *t_logSubject + QStringLiteral(": ") + text;
}

struct FoldedMessage
{
    QString first; // as logged, with its file
    LogLevel level;
    qint64 repeats = 0;
};

struct MessageFold
{
    std::mutex mutex;
    QHash<QString, FoldedMessage> seen; // by file and kind
};

MessageFold& messageFold()
{
    static auto* fold = new MessageFold; // lives for the whole process
    return *fold;
}

// The table is flushed when it holds this many kinds, and so stays small.
constexpr qsizetype kMostFoldedKinds = 4096;

void logFolded(LogLevel level, const QString& text)
{
    // The kind: every run of digits as one '#'.
    QString kind;
    kind.reserve(text.size());
    for (const QChar c : text)
        if (!c.isDigit())
            kind += c;
        else if (kind.isEmpty() || kind.back() != QLatin1Char('#'))
            kind += QLatin1Char('#');
    const QString key = (t_logSubject ? *t_logSubject : QString()) + QChar(0x1f) + kind;
    const QString line = aboutSubject(text);
    {
        MessageFold& fold = messageFold();
        const std::lock_guard lock(fold.mutex);
        if (const auto it = fold.seen.find(key); it != fold.seen.end()) {
            ++it->repeats;
            return;
        }
        if (fold.seen.size() < kMostFoldedKinds) {
            fold.seen.insert(key, { line, level, 0 });
            Log::write(level, line, "varnel.pdf");
            return;
        }
    }
    Engine::flushMessages();
    logFolded(level, text);
}

void warningCb(void*, const char* message)
{
    logFolded(LogLevel::Info, QString::fromUtf8(message));
}

void errorCb(void*, const char* message)
{
    // Errors become exceptions; their raw text is for debugging.
    if (Log::category("varnel.pdf").isDebugEnabled())
        logFolded(LogLevel::Debug, QString::fromUtf8(message));
}

fz_context* g_root = nullptr;
std::once_flag g_once;

void setCallbacks(fz_context* c)
{
    fz_set_warning_callback(c, warningCb, nullptr);
    fz_set_error_callback(c, errorCb, nullptr);
}

struct ThreadContext
{
    fz_context* ctx = nullptr;
    ~ThreadContext()
    {
        if (ctx && ctx != g_root)
            fz_drop_context(ctx);
    }
};
thread_local ThreadContext t_context;

// ---- factory registry -----------------------------------------------------
std::shared_mutex g_registryMutex;
Engine::DocumentFactory g_documentFactory;
Engine::PageFactory g_pageFactory;
QHash<QString, Engine::AnnotationFactory>& annotationFactories()
{
    static QHash<QString, Engine::AnnotationFactory> map;
    return map;
}

} // namespace

void Engine::flushMessages()
{
    QList<FoldedMessage> repeated;
    {
        MessageFold& fold = messageFold();
        const std::lock_guard lock(fold.mutex);
        for (const FoldedMessage& m : std::as_const(fold.seen))
            if (m.repeats > 0)
                repeated << m;
        fold.seen.clear();
    }
    for (const FoldedMessage& m : repeated)
        Log::write(m.level,
            m.repeats == 1 ? QStringLiteral("%1 (once more)").arg(m.first)
                           : QStringLiteral("%1 (%2 more times)").arg(m.first).arg(m.repeats),
            "varnel.pdf");
}

void Engine::initialize()
{
    std::call_once(g_once, [] {
        // Reading a page's text builds thousands of small blocks and frees
        // them together; with the C library's default, each page's memory
        // goes back to the system and is faulted in again for the next page
        // (several times the cost of reading the text). Blocks below 4 MB
        // come from the heaps, which keep up to 8 MB free at their top.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 8 << 20);
        g_root = fz_new_context(&g_allocContext, &g_locksContext, FZ_STORE_DEFAULT);
        if (!g_root)
            throw PDFError(PDFError::Memory, QStringLiteral("Cannot create the PDF engine context."));
        setCallbacks(g_root);
        fz_try(g_root)
        {
            fz_register_document_handlers(g_root);
        }
        fz_catch(g_root) { }
        registerAnnotationKinds(); // the platform classes of every annotation kind
        mu::linkObjectStore(); // the store's keys are the layer's (ObjectStore.cpp)
    });
}

QString Engine::version()
{
    return QString::fromLatin1(FZ_VERSION);
}

void Engine::setMemoryLimit(std::size_t bytes)
{
    g_limit = bytes;
}
std::size_t Engine::memoryLimit()
{
    return g_limit;
}
std::size_t Engine::memoryInUse()
{
    return g_inUse;
}
void Engine::setMaxPixmapPixels(qint64 pixels)
{
    g_maxPixels = pixels;
}
qint64 Engine::maxPixmapPixels()
{
    return g_maxPixels;
}
void Engine::setChecksPageTreesInBackground(bool on)
{
    g_checkTreesInBackground = on;
}
bool Engine::checksPageTreesInBackground()
{
    return g_checkTreesInBackground;
}

quint64 Engine::lockReentries()
{
    return g_reentries.load(std::memory_order_relaxed);
}

std::int64_t mu::threadAllocated()
{
    return t_allocated;
}

void Engine::setDocumentFactory(DocumentFactory f)
{
    std::unique_lock l(g_registryMutex);
    g_documentFactory = std::move(f);
}

void Engine::setPageFactory(PageFactory f)
{
    std::unique_lock l(g_registryMutex);
    g_pageFactory = std::move(f);
}

std::shared_ptr<PDFDocument> Engine::newDocument()
{
    DocumentFactory f;
    {
        std::shared_lock l(g_registryMutex);
        f = g_documentFactory;
    }
    if (f)
        if (auto d = f())
            return d;
    return std::make_shared<PDFDocument>();
}

std::shared_ptr<PDFPage> Engine::newPage()
{
    PageFactory f;
    {
        std::shared_lock l(g_registryMutex);
        f = g_pageFactory;
    }
    if (f)
        if (auto p = f())
            return p;
    return std::make_shared<PDFPage>();
}

void Engine::registerAnnotationClass(const QString& className, AnnotationFactory f)
{
    std::unique_lock l(g_registryMutex);
    if (f)
        annotationFactories().insert(className, std::move(f));
    else
        annotationFactories().remove(className);
}

bool Engine::hasAnnotationClass(const QString& className)
{
    initialize();
    std::shared_lock l(g_registryMutex);
    return annotationFactories().contains(className);
}

std::shared_ptr<PDFAnnotation> Engine::newAnnotation(const QString& className)
{
    initialize();
    AnnotationFactory f;
    {
        std::shared_lock l(g_registryMutex);
        f = annotationFactories().value(className);
    }
    return f ? f() : nullptr;
}

namespace mu {

fz_context* ctx()
{
    if (!t_context.ctx) {
        Engine::initialize();
        fz_context* c = fz_clone_context(g_root);
        if (!c)
            throw PDFError(
                PDFError::Memory, QStringLiteral("Cannot create a PDF engine context for this thread."));
        setCallbacks(c);
        t_context.ctx = c;
    }
    return t_context.ctx;
}

OwnThreadContext::OwnThreadContext(std::size_t storeBytes)
{
    Engine::initialize();
    fz_context* c = fz_new_context(&g_allocContext, nullptr, storeBytes);
    if (!c)
        throw PDFError(
            PDFError::Memory, QStringLiteral("Cannot create a PDF engine context for this thread."));
    setCallbacks(c);
    m_previous = t_context.ctx;
    t_context.ctx = c;
}

OwnThreadContext::~OwnThreadContext()
{
    fz_drop_context(t_context.ctx);
    t_context.ctx = m_previous;
}

void throwCaught(fz_context* c)
{
    const int code = fz_caught(c);
    // An allocation refused because the work was cancelled (or ran out of
    // time) is the cancel, not a lack of memory.
    if (code == FZ_ERROR_MEMORY && cancelled())
        throw PDFError(PDFError::Aborted, QStringLiteral("The operation was cancelled."));
    const QString message = QString::fromUtf8(fz_caught_message(c));
    throw PDFError(code, message);
}

AllocationCancel::AllocationCancel(fz_cookie* cookie)
    : m_previous(t_cancel)
{
    if (cookie)
        t_cancel = cookie;
}

AllocationCancel::~AllocationCancel()
{
    t_cancel = m_previous;
}

SharedList share(fz_display_list* list)
{
    return SharedList(list, [](fz_display_list* l) {
        if (l)
            fz_drop_display_list(ctx(), l);
    });
}

DocCore::~DocCore()
{
    if (doc)
        pdf_drop_document(ctx(), doc);
    if (sourceFile >= 0)
        ::close(sourceFile);
}

void DocCore::rememberSource(int file)
{
    sourceFile = file;
    source = FileFingerprint::ofDescriptor(file);
}

bool DocCore::sourceChangedInPlace() const
{
    return source.contentsChanged(sourceFile);
}

void DocCore::prepareForEdit()
{
    if (editReady)
        return;
    editReady = true;
    pdf_document* d = doc;
    if (d->repair_attempted)
        return;
    // A repair (within this hold of the lock) rebuilds the objects pages
    // read their boxes from.
    ++treeGeneration;
    //
    // The repair scans the file, and where an object is defined more than
    // once the last definition wins. When that one is damaged (a second copy
    // of a page cut short) the object read sound from the table before reads
    // as null (or as another object) after, and a page the user sees would
    // be saved without its dictionary. So the dictionaries and arrays read
    // before a repair are held over it and put back where it left something
    // of another kind in their place. (Streams are not: their data is found
    // through the table, which the repair rewrote.)
    std::vector<std::pair<int, pdf_obj*>> sound;
    const auto release = [&] {
        for (auto& held : sound)
            pdf_drop_obj(ctx(), held.second);
        sound.clear();
    };
    try {
        const int n = run([&](fz_context* c) { return pdf_xref_len(c, d); });
        sound.reserve(size_t(n));
        for (int i = 1; i < n && !d->repair_attempted; ++i) {
            run([&](fz_context* c) {
                fz_try(c)
                {
                    const pdf_xref_entry* x = pdf_cache_object(c, d, i);
                    if (!d->repair_attempted && x && x->obj && !x->stm_ofs && !x->stm_buf
                        && (pdf_is_dict(c, x->obj) || pdf_is_array(c, x->obj)))
                        sound.emplace_back(i, pdf_keep_obj(c, x->obj));
                }
                fz_catch(c)
                {
                    if (fz_caught(c) == FZ_ERROR_MEMORY)
                        fz_rethrow(c);
                }
            });
        }
        if (d->repair_attempted) {
            int restored = 0;
            for (const auto& held : sound) {
                if (run([&](fz_context* c) { return putBackAsRead(c, d, held.first, held.second); }))
                    ++restored;
            }
            if (restored > 0)
                logWarning(QStringLiteral("Repairing the damaged file left %1 objects unreadable that were "
                                          "read before; they are kept as read.")
                               .arg(restored));
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

bool putBackAsRead(fz_context* c, pdf_document* doc, int num, pdf_obj* read)
{
    // (`read` is not asked whether it is a stream: that is answered from
    // the table as it is now.)
    if (num <= 0 || num >= pdf_xref_len(c, doc))
        return false;
    pdf_obj* now = nullptr;
    fz_var(now);
    fz_try(c)
    {
        now = pdf_load_object(c, doc, num);
    }
    fz_catch(c)
    {
        if (fz_caught(c) == FZ_ERROR_MEMORY)
            fz_rethrow(c);
        now = nullptr;
    }
    bool same = false;
    if (pdf_is_array(c, read))
        same = pdf_is_array(c, now);
    else if (!pdf_is_dict(c, read))
        same = true;
    else if (pdf_is_dict(c, now) && !pdf_is_stream(c, now)) {
        pdf_obj* was = pdf_dict_get(c, read, PDF_NAME(Type));
        pdf_obj* is = pdf_dict_get(c, now, PDF_NAME(Type));
        same = (!was && !is) || pdf_name_eq(c, was, is);
    }
    pdf_drop_obj(c, now);
    if (same)
        return false;
    pdf_update_object(c, doc, num, read);
    // The table's entry may still lead to the stream data of what the
    // repair found there.
    pdf_xref_entry* x = pdf_get_xref_entry_no_null(c, doc, num);
    x->stm_ofs = 0;
    fz_drop_buffer(c, x->stm_buf);
    x->stm_buf = nullptr;
    return true;
}

Core newCore()
{
    pdf_document* d = run([](fz_context* c) { return pdf_create_document(c); });
    return std::make_shared<DocCore>(d);
}

Core openCore(fz_buffer* data)
{
    pdf_document* d = run([&](fz_context* c) {
        pdf_document* r = nullptr;
        fz_var(r);
        fz_stream* s = fz_open_buffer(c, data);
        fz_try(c)
        {
            r = pdf_open_document_with_stream(c, s);
        }
        fz_always(c)
        {
            fz_drop_stream(c, s);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return r;
    });
    return std::make_shared<DocCore>(d);
}

QString textOf(pdf_obj* o)
{
    if (!o)
        return {};
    // A string is decoded whole, NUL characters and what follows them included.
    size_t length = 0;
    const char* bytes = run([&](fz_context* c) {
        if (!pdf_is_string(c, o))
            return static_cast<const char*>(nullptr);
        length = pdf_to_str_len(c, o);
        return static_cast<const char*>(pdf_to_str_buf(c, o));
    });
    if (!bytes) {
        const char* s = run([&](fz_context* c) { return pdf_to_text_string(c, o); });
        return QString::fromUtf8(s ? s : "");
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    QString text;
    if (length >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        const bool big = b[0] == 0xFE;
        text.reserve(qsizetype(length / 2));
        for (size_t i = 2; i + 1 < length; i += 2)
            text += QChar(big ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]));
        return text;
    }
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes + 3, qsizetype(length - 3));
    text.reserve(qsizetype(length));
    for (size_t i = 0; i < length; ++i) {
        const unsigned short u = fz_unicode_from_pdf_doc_encoding[b[i]];
        text += QChar(char16_t(u ? u : (b[i] ? 0xFFFD : 0)));
    }
    return text;
}

QByteArray textStringWithNul(const QString& text)
{
    if (!text.contains(QChar(0)))
        return {};
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

void logWarning(const QString& text)
{
    Log::warning(aboutSubject(text), "varnel.pdf");
}
void logInfo(const QString& text)
{
    Log::info(aboutSubject(text), "varnel.pdf");
}

LogSubject::LogSubject(const QString& name)
    : m_previous(t_logSubject)
    , m_name(name)
{
    // An unnamed document leaves the outer subject in place.
    if (!m_name.isEmpty())
        t_logSubject = &m_name;
}

LogSubject::~LogSubject()
{
    t_logSubject = m_previous;
}

} // namespace mu

void detail::logPDFFailure(const char* what, const PDFFailure& failure)
{
    if (failure.isCancelled())
        return;
    Log::warning(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), failure.message), "varnel.pdf");
}

} // namespace plat
