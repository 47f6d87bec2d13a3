// The PDF document's lifetime and reading: opening a file or bytes (a small
// file read whole), the repair of a broken cross-reference chain, and taking
// a newly read document in. Its other jobs have files of their own: the page
// tree, moving pages, permissions, attributes, labels, and find.
#include "platform/pdf/PDFDocument.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/LogSubject.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <exception>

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
// shows one page of it need not hold the rest, and its bulk is mostly images
// that reading the text of a page or marking it up never touches (a script
// that keeps twenty such files open would otherwise hold them whole).
constexpr off_t kWholeFileBytes = off_t(512) << 10;

// The whole of a small regular file, or null (larger, not regular, or not
// read whole).
Buffer readSmallFile(int fd, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size <= 0 || status.st_size > kWholeFileBytes)
        return {};
    const size_t size = size_t(status.st_size);
    Buffer buffer(run([&](fz_context* c) { return fz_new_buffer(c, size); }));
    if (!readFully(fd, reinterpret_cast<char*>(buffer.get()->data), size, 0))
        return {}; // cut short or unreadable: MuPDF's own reading decides
    buffer.get()->len = size;
    return buffer;
}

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
                core->rememberSource(std::exchange(source, -1));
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

} // namespace plat
