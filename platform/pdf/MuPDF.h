// Internal to platform/pdf: MuPDF headers, the per-thread context, the one
// exception wrapper and owning handles for MuPDF objects.
//
// Rules for code in this folder:
// - Call MuPDF only through mu::run(): it runs the lambda inside fz_try and
//   turns a MuPDF error into plat::PDFError after fz_catch. The lambda body may
//   hold no C++ object with a destructor (a longjmp would skip it) and may
//   write only to variables declared outside it.
// - Hold MuPDF objects in the Owned handles below (they drop with the calling
//   thread's context) and hold a document's lock (DocCore::mutex) while
//   touching anything of that document.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/base/SafeFiles.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QRectF>
#include <QTransform>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace plat::mu {

// The calling thread's context (cloned from the root context on first use).
fz_context* ctx();

[[noreturn]] void throwCaught(fz_context* c);

// Does nothing: called once so that the layer's definition of MuPDF's
// object store functions (ObjectStore.cpp) is linked in place of MuPDF's.
void linkObjectStore();

// While one lives, the calling thread's allocations fail once the cookie is
// cancelled. MuPDF polls a cookie only between the operators of the content
// it was handed, not inside the Type 3 glyphs, patterns and forms it runs
// from there: content that nests them into one another would otherwise run
// on long after its deadline. The failed allocation ends the work as a
// cancel (throwCaught).
class AllocationCancel
{
public:
    explicit AllocationCancel(fz_cookie* cookie);
    ~AllocationCancel();
    AllocationCancel(const AllocationCancel&) = delete;
    AllocationCancel& operator=(const AllocationCancel&) = delete;

private:
    fz_cookie* m_previous;
};

template <class F> auto run(F&& f) -> decltype(f(ctx()))
{
    fz_context* c = ctx();
    using R = decltype(f(c));
    if constexpr (std::is_void_v<R>) {
        fz_try(c)
        {
            f(c);
        }
        fz_catch(c)
        {
            throwCaught(c);
        }
    } else {
        static_assert(std::is_trivially_copyable_v<R>, "run() returns plain values only");
        R result {};
        R* out = &result;
        fz_try(c)
        {
            *out = f(c);
        }
        fz_catch(c)
        {
            throwCaught(c);
        }
        return result;
    }
}

inline void dropPdfPage(fz_context* c, pdf_page* p)
{
    fz_drop_page(c, &p->super);
}

// Owning handles.
template <class T, void (*Drop)(fz_context*, T*)> struct Dropper
{
    void operator()(T* p) const
    {
        if (p)
            Drop(ctx(), p);
    }
};
template <class T, void (*Drop)(fz_context*, T*)> using Owned = std::unique_ptr<T, Dropper<T, Drop>>;

using Buffer = Owned<fz_buffer, fz_drop_buffer>;
using Pixmap = Owned<fz_pixmap, fz_drop_pixmap>;
using DisplayList = Owned<fz_display_list, fz_drop_display_list>;
using Device = Owned<fz_device, fz_drop_device>;
using StextPage = Owned<fz_stext_page, fz_drop_stext_page>;
using Obj = Owned<pdf_obj, pdf_drop_obj>;
using Page = Owned<pdf_page, dropPdfPage>;
using GraftMap = Owned<pdf_graft_map, pdf_drop_graft_map>;
using Output = Owned<fz_output, fz_drop_output>;
using Stream = Owned<fz_stream, fz_drop_stream>;
using Image = Owned<fz_image, fz_drop_image>;

// A buffer holding a copy of the bytes.
inline Buffer copiedBuffer(const QByteArray& bytes)
{
    return Buffer(run([&](fz_context* c) {
        return fz_new_buffer_from_copied_data(
            c, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    }));
}

// A MuPDF context of its own for the calling thread while it lives, in
// place of the one cloned from the shared root: its own store (of
// storeBytes) and no locks. MuPDF takes the root's allocation lock for every
// block it allocates and every font it keeps (for each character of a text
// page), so threads that share the root serialise on it; a context that one
// thread alone uses needs no locks at all (MuPDF refuses to clone it). Only
// for a thread that works on documents it opens itself and drops before this
// ends: objects of other documents must not be touched meanwhile. Memory
// stays under the layer's limit.
class OwnThreadContext
{
public:
    explicit OwnThreadContext(std::size_t storeBytes);
    ~OwnThreadContext();
    OwnThreadContext(const OwnThreadContext&) = delete;
    OwnThreadContext& operator=(const OwnThreadContext&) = delete;

private:
    fz_context* m_previous = nullptr;
};

// Net bytes MuPDF allocated on the calling thread so far (a difference of two
// readings estimates what an operation keeps).
std::int64_t threadAllocated();

// A display list shared between threads (immutable once built).
using SharedList = std::shared_ptr<fz_display_list>;
SharedList share(fz_display_list* list);

inline pdf_obj* keep(pdf_obj* o)
{
    return pdf_keep_obj(ctx(), o);
}
inline Obj keepObj(pdf_obj* o)
{
    return Obj(pdf_keep_obj(ctx(), o));
}

struct DocCore;
class AppearanceFontRegistry;

// An object of some document (a page, a form field) as the place a copy came from.
struct PageOrigin
{
    std::weak_ptr<DocCore> core;
    int num = 0; // object number of the page dictionary there
    bool operator==(const PageOrigin& o) const
    {
        return num == o.num && !core.owner_before(o.core) && !o.core.owner_before(core);
    }
};

// A go-to link whose target page has not come along (yet): the destination
// was taken off the annotation, and is put back when a copy of the target
// page arrives in the same document.
struct PendingLink
{
    int annotation = 0; // object number here
    std::vector<PageOrigin> target; // the target page and where it came from
    QByteArray fit; // /XYZ, /Fit, ...
    std::vector<double> args; // NaN for null
    bool viaAction = false; // /A go-to rather than /Dest
};

// What a page's dictionary gives its boxes (user space; defaults applied),
// rotation and user unit.
struct PageGeometry
{
    QRectF media, crop, bleed, trim, art;
    int rotation = 0;
    double userUnit = 1;
    QRectF box(PDFDisplayBox which) const;
};

// A document's lock: a recursive mutex that counts the holds that may have
// changed the document. Every change of a document's objects happens under
// its lock, MuPDF's own included (an appearance made again while a page is
// drawn may rewrite an annotation's /Rect), so a release by any holder bumps
// changes() unless the calling thread declared its hold one that only reads
// (ReadingHold). What was read from the document under the lock is still
// what it holds while changes() is the same and no holder that may change
// it is inside (changingHolds() is 0: the calling thread's own outer hold
// may be one).
class DocMutex
{
public:
    void lock()
    {
        m_mutex.lock();
        entered();
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        entered();
        return true;
    }
    void unlock()
    {
        if (t_readingHolds == 0) {
            --m_changingHolds;
            ++m_changes;
        }
        m_mutex.unlock();
    }
    // Under the lock: changes() and changingHolds(), and marking a change
    // seen while reading (MuPDF repaired the file to read an object).
    quint64 changes() const { return m_changes; }
    void changedWhileReading() { ++m_changes; }
    int changingHolds() const { return m_changingHolds; }

    // While one lives, the calling thread's holds of any document's lock
    // only read (the code within calls nothing that could change a document).
    class ReadingHold
    {
    public:
        ReadingHold() { ++t_readingHolds; }
        ~ReadingHold() { --t_readingHolds; }
        ReadingHold(const ReadingHold&) = delete;
        ReadingHold& operator=(const ReadingHold&) = delete;
    };

private:
    void entered()
    {
        if (t_readingHolds == 0)
            ++m_changingHolds;
    }
    static inline thread_local int t_readingHolds = 0;
    std::recursive_mutex m_mutex;
    quint64 m_changes = 0;
    int m_changingHolds = 0;
};

// One MuPDF document with its lock. Pages and annotations hold it shared, so
// the MuPDF document lives as long as any object that points into it.
struct DocCore
{
    explicit DocCore(pdf_document* d)
        : doc(d)
    {
    }
    ~DocCore();
    DocCore(const DocCore&) = delete;
    DocCore& operator=(const DocCore&) = delete;

    pdf_document* doc = nullptr;
    DocMutex mutex;

    // Annotations' bounds (their /Rect) by dictionary, as read while the
    // document was unchanged since `boundsChanges` (mutex.changes()); under
    // mutex (PDFAnnotationBounds.cpp).
    std::unordered_map<const pdf_obj*, QRectF> bounds;
    quint64 boundsChanges = 0;

    // Call (under the lock) before the first change of the document: loads
    // every object once so that MuPDF repairs a damaged file now, not in the
    // middle of a session (a late repair rebuilds the cross-reference table
    // and loses objects added since).
    void prepareForEdit();
    bool editReady = false;

    // The boxes, rotation and user unit of the document's pages as last read
    // (PDFPage.cpp), so that painting on the main thread does not wait for
    // the lock, which a render may hold for long. An entry is good while its
    // page's version and the tree generation are those it was read at.
    // treeGeneration is bumped, under the lock and within the hold that makes
    // the change, by every change that can alter what a page inherits or
    // reads through the page tree: the tree flattened or read again, a
    // repair. Entries are kept only for pages bound to this core, and go
    // when their page goes or is bound elsewhere.
    std::atomic<quint64> treeGeneration { 0 };
    // The page objects (their numbers) that have the appearances their form
    // asks for (/NeedAppearances); under mutex.
    std::set<int> formAppearancesMade;
    // The form asked that (its /NeedAppearances, taken out of the document
    // once read: the program makes the appearances itself, and MuPDF would
    // otherwise draw the fields its own way on screen); under mutex.
    bool formAskedAppearances = false;
    // The fonts of the appearances made here (AppearanceFonts.h); under mutex.
    std::shared_ptr<AppearanceFontRegistry> appearanceFonts;
    struct KeptPageGeometry
    {
        PageGeometry geometry;
        quint64 version = 0;
        quint64 treeGeneration = 0;
    };
    std::mutex geometryMutex; // guards pageGeometry only; held for a look-up
    std::unordered_map<const void*, KeptPageGeometry> pageGeometry; // by page

    // Pages copied in from other documents (page object number here, with
    // every place the page came from, nearest first), and links that came
    // without their target. Used under the lock by copyPageInto().
    std::vector<std::pair<int, std::vector<PageOrigin>>> arrivals;
    std::vector<PendingLink> pendingLinks;
    // Fields made here for widgets copied from a shared field elsewhere
    // (field object number here, with the places it came from).
    std::vector<std::pair<int, std::vector<PageOrigin>>> fieldCopies;

    // What the document was read from, so that other threads can read it
    // again for themselves (PageTextReader.h): an open descriptor of its
    // file (closed with the core), or the bytes.
    int sourceFile = -1;
    Buffer sourceBytes;
    // What the file was when it was opened (its length, time and a
    // checksum of its contents): MuPDF reads a large file as it needs it, so
    // a file another program rewrote in place since no longer holds what the
    // document reads.
    FileFingerprint source;
    // Keeps the descriptor of the file read lazily and what it was at opening.
    void rememberSource(int file);
    // Whether the file read lazily was rewritten in place since it was opened
    // (replaced by another file or removed, it still reads as it was). A file
    // whose time alone changed (touched, or copied back by a program that
    // keeps files in step) and whose contents are as they were is not.
    bool sourceChangedInPlace() const;

    // The background check of a large page tree (PDFDocument) starts once a
    // page's content has been drawn, or after a short while: the first page
    // shown waits neither for the lock behind it nor for the processor.
    std::mutex checkMutex;
    std::condition_variable checkWake;
    bool checkMayStart = false; // under checkMutex
    void letPageTreeCheckStart()
    {
        {
            std::lock_guard l(checkMutex);
            checkMayStart = true;
        }
        checkWake.notify_all();
    }
};
using Core = std::shared_ptr<DocCore>;
using Lock = std::unique_lock<DocMutex>;

// An annotation dictionary's bounds (its /Rect, in user space), kept in
// the core's cache while the document is unchanged. Call holding the
// core's lock inside a DocMutex::ReadingHold.
QRectF annotationBounds(DocCore& core, pdf_obj* dict);

// A fresh empty MuPDF document (used for holding detached pages).
Core newCore();
// Opens a document from a buffer.
Core openCore(fz_buffer* data);

// The MuPDF page for a page object (requires the document lock). A page in no
// page tree (removed, held for undo) is appended for the moment of loading.
class LoadedPage
{
public:
    LoadedPage(const Core& core, pdf_obj* obj, qint64 indexHint);
    ~LoadedPage();
    LoadedPage(const LoadedPage&) = delete;
    LoadedPage& operator=(const LoadedPage&) = delete;
    pdf_page* get() const { return m_page.get(); }

private:
    void restore();
    pdf_document* m_doc = nullptr;
    Page m_page;
    int m_temp = -1;
};

// Copies a page dictionary of another document into dst (inherited values
// resolved; annotations copied without links back into the source's page
// structure; widgets registered as fields). Returns a new reference; the new
// annotation dictionaries are appended to annots (borrowed).
//
// Go-to links: a link whose target page is in dst, or has been copied into
// dst before, points there; any other keeps no destination until a copy of
// its target page arrives in dst (then it points there). URL and other
// actions are kept. Both documents' locks must be held.
pdf_obj* copyPageInto(
    const Core& dst, const Core& src, pdf_graft_map* map, pdf_obj* srcPage, std::vector<pdf_obj*>* annots);

// A new page dictionary of core's document that shows the page srcPage of
// the same document: its content, resources and other objects of their own
// are the page's (shared, not copied), inherited values are resolved, the
// boxes and other direct values are its own. No annotations: for pages that
// have none. The new page is in no page tree. The lock must be held (and
// the document prepared for editing). Returns a new reference.
pdf_obj* copyPageWithin(const Core& core, pdf_obj* srcPage);

// A copy of an annotation dictionary as a new object of target, without the
// keys that point into the source's page structure (/P, /Popup, /Parent,
// /IRT) and without go-to destinations; a new reference. Both documents'
// locks must be held.
pdf_obj* copyAnnotationInto(pdf_document* target, pdf_obj* src);

// The /Fields array of doc's form, the form made when missing (with a
// default /DA). Requires the document lock.
pdf_obj* formFields(fz_context* c, pdf_document* doc);

// Conversions.
inline QRectF toQt(fz_rect r)
{
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).normalized();
}
inline fz_rect toFz(const QRectF& r)
{
    const QRectF n = r.normalized();
    return fz_make_rect(float(n.left()), float(n.top()), float(n.right()), float(n.bottom()));
}
inline QTransform toQt(fz_matrix m)
{
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}
inline fz_matrix toFz(const QTransform& t)
{
    return fz_make_matrix(
        float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy()));
}

// Text of a PDF string object (UTF-16, UTF-8 or PDFDocEncoding), whole.
QString textOf(pdf_obj* o);
// The bytes of a text string (UTF-16BE) for text that holds a NUL
// character, which MuPDF's text strings (C strings) would end at; empty for
// any other text (written as MuPDF writes it).
QByteArray textStringWithNul(const QString& text);

// A page object's rotation (its /Rotate or the one it inherits): 0, 90, 180
// or 270.
int readRotation(fz_context* c, pdf_obj* page);

// Whether the form asked its readers to make the appearances of its fields
// (/NeedAppearances). The request is taken out of the document when first
// read, before any page is drawn: the program makes those appearances
// itself, and MuPDF would otherwise draw every field its own way on screen.
// Under the document lock.
bool formAsksAppearances(DocCore& core);

// After a repair of a damaged file: puts `read` (a dictionary or array, not
// a stream, read as object `num` before the repair) back in the table when
// the repair left something of another kind under that number (null, a
// stream, a dictionary of another /Type), as when the file's last copy of
// the object is damaged. True when it was put back. Throws like MuPDF.
bool putBackAsRead(fz_context* c, pdf_document* doc, int num, pdf_obj* read);

// True for an object typed as a cross-reference or object stream. MuPDF's
// writer leaves every such object out (it writes its own), so a damaged
// file's catalog or page tree object that says it is one would be written
// as null.
inline bool typedAsCrossReference(fz_context* c, pdf_obj* o)
{
    pdf_obj* type = pdf_dict_get(c, o, PDF_NAME(Type));
    return pdf_name_eq(c, type, PDF_NAME(XRef)) || pdf_name_eq(c, type, PDF_NAME(ObjStm));
}

// Logging of the layer (MuPDF warnings and the layer's own messages).
void logWarning(const QString& text);
void logInfo(const QString& text);

// Internal checks used by walks over file data.
constexpr int kMaxTreeDepth = 64;
constexpr int kMaxPages = 1000000;

} // namespace plat::mu
