// Writing documents. A document whose writing changes nothing of it is
// written as it is. Otherwise a copy of the live document is made in memory,
// the program's drawing of every page is put into the copy as Form XObjects
// behind or above the page content, and the copy is written with the
// options. Either way the file goes straight to its destination. The live
// document is never garbage-collected itself (compacting would renumber the
// objects that pages and undo hold); its trailer stays as it was.
#include "platform/pdf/EncryptionAsWritten.h"
#include "platform/pdf/FilterApply.h"
#include "platform/pdf/LogSubject.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/WriteToDevice.h"
#include "platform/pdf/WrittenPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace plat {

using namespace mu;

namespace {

// Writes a MuPDF document to memory.
Buffer writeToBuffer(pdf_document* doc, const pdf_write_options& opts)
{
    Buffer buf(run([](fz_context* c) { return fz_new_buffer(c, 1 << 16); }));
    fz_buffer* b = buf.get();
    run([&](fz_context* c) {
        fz_output* out = fz_new_output_with_buffer(c, b);
        fz_try(c)
        {
            pdf_write_document(c, doc, out, const_cast<pdf_write_options*>(&opts));
            fz_close_output(c, out);
        }
        fz_always(c)
        {
            fz_drop_output(c, out);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    return buf;
}

// Drops the entries of o's dictionaries (o and the dictionaries and arrays
// held directly in it) whose key is the empty name. MuPDF writes such a key
// as a lone "/" run together with its value ("/" and null as "/null"), which
// reads back as another key and shifts every entry after it: the object
// (a page, say) could not be read again. No entry of the format has an
// empty name.
void dropEmptyKeys(fz_context* c, pdf_obj* o, int depth = 0)
{
    if (depth > 64 || !o || pdf_is_indirect(c, o))
        return;
    if (pdf_is_dict(c, o)) {
        for (int i = pdf_dict_len(c, o) - 1; i >= 0; --i) {
            pdf_obj* key = pdf_dict_get_key(c, o, i);
            if (pdf_is_name(c, key) && pdf_to_name(c, key)[0] == '\0')
                pdf_dict_del(c, o, key);
            else
                dropEmptyKeys(c, pdf_dict_get_val(c, o, i), depth + 1);
        }
    } else if (pdf_is_array(c, o)) {
        for (int i = 0; i < pdf_array_len(c, o); ++i)
            dropEmptyKeys(c, pdf_array_get(c, o, i), depth + 1);
    }
}

// Whether o (or a dictionary held directly in it) has an empty-name key.
bool hasEmptyKey(fz_context* c, pdf_obj* o, int depth = 0)
{
    if (depth > 64 || !o || pdf_is_indirect(c, o))
        return false;
    if (pdf_is_dict(c, o)) {
        for (int i = 0; i < pdf_dict_len(c, o); ++i) {
            pdf_obj* key = pdf_dict_get_key(c, o, i);
            if ((pdf_is_name(c, key) && pdf_to_name(c, key)[0] == '\0')
                || hasEmptyKey(c, pdf_dict_get_val(c, o, i), depth + 1))
                return true;
        }
    } else if (pdf_is_array(c, o)) {
        for (int i = 0; i < pdf_array_len(c, o); ++i)
            if (hasEmptyKey(c, pdf_array_get(c, o, i), depth + 1))
                return true;
    }
    return false;
}

// Replaces every object of doc that cannot be read with null and says which
// (a damaged file that opened: a writer that reads every object stops at the
// first of them), and drops the empty keys of those that can. At most
// `limit` messages; the rest are counted.
QStringList nullUnreadableObjects(pdf_document* doc, int limit = 50)
{
    QStringList out;
    int more = 0;
    const int n = run([&](fz_context* c) { return pdf_xref_len(c, doc); });
    for (int i = 1; i < n; ++i) {
        QString failure;
        run([&](fz_context* c) {
            pdf_obj* o = nullptr;
            fz_buffer* raw = nullptr;
            fz_var(o);
            fz_var(raw);
            fz_try(c)
            {
                pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, i);
                if (e->type == 0 || e->type == 'f')
                    break;
                o = pdf_load_object(c, doc, i);
                dropEmptyKeys(c, o);
                // Stream data is copied as it is: it must be readable too.
                if (pdf_is_stream(c, o))
                    raw = pdf_load_raw_stream_number(c, doc, i);
            }
            fz_always(c)
            {
                fz_drop_buffer(c, raw);
                pdf_drop_obj(c, o);
            }
            fz_catch(c)
            {
                if (fz_caught(c) == FZ_ERROR_MEMORY)
                    fz_rethrow(c);
                failure = QString::fromUtf8(fz_caught_message(c));
            }
        });
        if (failure.isEmpty())
            continue;
        run([&](fz_context* c) { pdf_update_object(c, doc, i, PDF_NULL); });
        logWarning(
            QStringLiteral("Object %1 cannot be read (%2); it is written as null.").arg(i).arg(failure));
        if (out.size() < limit)
            out << QStringLiteral("Object %1 could not be read and was left out (%2).").arg(i).arg(failure);
        else
            ++more;
    }
    if (more > 0)
        out << QStringLiteral("%1 more objects could not be read and were left out.").arg(more);
    return out;
}

} // namespace

namespace {

// Where the next writeData() on this thread puts the file: a device (the
// file writeToFile() saves), or, without one, the bytes it returns.
thread_local QIODevice* t_writeTarget = nullptr;

struct WriteTarget
{
    explicit WriteTarget(QIODevice* device)
        : previous(std::exchange(t_writeTarget, device))
    {
    }
    ~WriteTarget() { t_writeTarget = previous; }
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;
    QIODevice* previous;
};

// MuPDF's writer straight into a device. The callbacks run inside MuPDF's
// error handling: they hold no C++ object that owns memory.
// Why a write into the device just failed: the system's reason where the
// device has none of its own (a file's flush reports only that it failed).
QString writeFailure(const QIODevice& device)
{
    const int code = errno;
    const QString own = device.errorString();
    return code != 0 && (own.isEmpty() || own == QLatin1String("Unknown error"))
        ? QString::fromLocal8Bit(std::strerror(code))
        : own;
}

struct DeviceOutput
{
    QIODevice* device;
};

void writeToDeviceFn(fz_context* c, void* state, const void* data, size_t n)
{
    auto* out = static_cast<DeviceOutput*>(state);
    errno = 0;
    if (out->device->write(static_cast<const char*>(data), qint64(n)) != qint64(n)) {
        // The system's reason (a full disk, a file size limit) goes with it.
        fz_throw(c, FZ_ERROR_GENERIC, "the file cannot be written: %s",
            writeFailure(*out->device).toLocal8Bit().constData());
    }
}

int64_t deviceTellFn(fz_context*, void* state)
{
    return static_cast<DeviceOutput*>(state)->device->pos();
}

void writeDocumentTo(pdf_document* doc, const pdf_write_options& opts, QIODevice* device)
{
    DeviceOutput state { device };
    Output out(run([&](fz_context* c) {
        fz_output* o = fz_new_output(c, 1 << 16, &state, writeToDeviceFn, nullptr, nullptr);
        o->tell = deviceTellFn;
        return o;
    }));
    fz_output* o = out.get();
    // A failed write of the device throws with the system's reason (a full
    // disk, a file size limit), which goes on as it is.
    run([&](fz_context* c) {
        pdf_write_document(c, doc, o, const_cast<pdf_write_options*>(&opts));
        fz_close_output(c, o);
    });
}

// Empties a device a failed write went into, for another try.
void rewind(QIODevice* device)
{
    if (auto* buffer = qobject_cast<QBuffer*>(device)) {
        buffer->seek(0);
        buffer->buffer().clear();
    } else if (auto* file = qobject_cast<QFileDevice*>(device)) {
        if (!file->flush() || !file->seek(0) || !file->resize(0))
            throw PDFError(PDFError::Generic, file->errorString());
    }
}

// The live document's trailer keeps its /Encrypt and /ID entries through a
// write of it (which takes the first out, or puts new ones in, for what it
// writes). They are kept as copies, the encryption dictionary by its object
// number: writing a file with cross-reference streams changes the
// reference objects the trailer held (an /Encrypt that then led to object
// 0 would leave the file's protection unreadable for every later save).
class KeepTrailerEntries
{
public:
    explicit KeepTrailerEntries(pdf_document* doc)
        : m_doc(doc)
    {
        run([&](fz_context* c) {
            pdf_obj* trailer = pdf_trailer(c, doc);
            pdf_obj* encrypt = pdf_dict_get(c, trailer, PDF_NAME(Encrypt));
            if (pdf_is_indirect(c, encrypt)) {
                m_encryptNum = pdf_to_num(c, encrypt);
                m_encryptGen = pdf_to_gen(c, encrypt);
            } else if (encrypt) {
                m_encrypt = pdf_deep_copy_obj(c, encrypt);
            }
            if (pdf_obj* id = pdf_dict_get(c, trailer, PDF_NAME(ID)))
                m_id = pdf_deep_copy_obj(c, id);
        });
    }
    ~KeepTrailerEntries()
    {
        try {
            run([&](fz_context* c) {
                const auto restore = [&](pdf_obj* trailer) {
                    if (m_encryptNum > 0)
                        pdf_dict_put_drop(c, trailer, PDF_NAME(Encrypt),
                            pdf_new_indirect(c, m_doc, m_encryptNum, m_encryptGen));
                    else if (m_encrypt)
                        pdf_dict_put(c, trailer, PDF_NAME(Encrypt), m_encrypt);
                    else
                        pdf_dict_del(c, trailer, PDF_NAME(Encrypt));
                    if (m_id)
                        pdf_dict_put(c, trailer, PDF_NAME(ID), m_id);
                    else
                        pdf_dict_del(c, trailer, PDF_NAME(ID));
                };
                pdf_obj* trailer = pdf_trailer(c, m_doc);
                restore(trailer);
                // The first change of a trailer may give the document a new
                // section of its own, whose trailer is a copy taken before
                // the change: the entries go there too.
                if (pdf_obj* now = pdf_trailer(c, m_doc); now != trailer)
                    restore(now);
            });
        } catch (...) {
        }
        pdf_drop_obj(ctx(), m_encrypt);
        pdf_drop_obj(ctx(), m_id);
    }
    KeepTrailerEntries(const KeepTrailerEntries&) = delete;
    KeepTrailerEntries& operator=(const KeepTrailerEntries&) = delete;

private:
    pdf_document* m_doc;
    int m_encryptNum = 0;
    int m_encryptGen = 0;
    pdf_obj* m_encrypt = nullptr; // a direct dictionary
    pdf_obj* m_id = nullptr;
};

// Whether every object of doc reads (streams aside). Those read stay read:
// the writer would read them all anyway.
bool everyObjectReads(pdf_document* doc)
{
    const int n = run([&](fz_context* c) { return pdf_xref_len(c, doc); });
    bool reads = true;
    for (int i = 1; i < n && reads; ++i)
        run([&](fz_context* c) {
            fz_try(c)
            {
                const pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, i);
                if (e->type != 0 && e->type != 'f') {
                    const pdf_xref_entry* cached = pdf_cache_object(c, doc, i);
                    // An empty key would not read back (dropEmptyKeys).
                    if (cached && hasEmptyKey(c, cached->obj))
                        reads = false;
                }
            }
            fz_catch(c)
            {
                if (fz_caught(c) == FZ_ERROR_MEMORY)
                    fz_rethrow(c);
                reads = false;
            }
        });
    return reads;
}

// The object numbers of the annotations the pages hold.
std::set<int> annotationsOfPages(fz_context* c, const std::vector<pdf_obj*>& pages)
{
    std::set<int> numbers;
    for (pdf_obj* page : pages) {
        pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
        const int n = pdf_array_len(c, annots);
        for (int i = 0; i < n; ++i)
            if (const int num = pdf_to_num(c, pdf_array_get(c, annots, i)); num > 0)
                numbers.insert(num);
    }
    return numbers;
}

// Whether every widget of the field is off the pages (its page was taken
// out), and with prune, the kids of the field that are so taken out of it.
// A field without widgets, or one that cannot be told, is on.
bool fieldOffThePages(fz_context* c, pdf_obj* field, const std::set<int>& onPages, bool prune, int depth)
{
    if (depth > 32 || !pdf_is_dict(c, field))
        return false;
    pdf_obj* kids = pdf_dict_get(c, field, PDF_NAME(Kids));
    if (pdf_is_array(c, kids) && pdf_array_len(c, kids) > 0) {
        bool allOff = true;
        for (int i = pdf_array_len(c, kids); i-- > 0;) {
            if (!fieldOffThePages(c, pdf_array_get(c, kids, i), onPages, prune, depth + 1))
                allOff = false;
            else if (prune)
                pdf_array_delete(c, kids, i);
        }
        return allOff;
    }
    // A widget: on when a page holds it.
    const int num = pdf_to_num(c, field);
    return num > 0 && pdf_name_eq(c, pdf_dict_get(c, field, PDF_NAME(Subtype)), PDF_NAME(Widget))
        && !onPages.count(num);
}

// The form's fields whose widgets were all on pages taken out of the
// document: a file that still listed them would show fields of pages that are
// gone, and carry those pages, content and all, through the widgets' /P.
// With prune they are taken out of the form's field tree (of a copy being
// written; the live document keeps them for the pages' return). How many.
int fieldsOffThePages(fz_context* c, pdf_document* doc, const std::vector<pdf_obj*>& pages, bool prune)
{
    pdf_obj* fields = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/AcroForm/Fields");
    const int n = pdf_array_len(c, fields);
    if (n == 0)
        return 0;
    const std::set<int> onPages = annotationsOfPages(c, pages);
    int off = 0;
    for (int i = n; i-- > 0;)
        if (fieldOffThePages(c, pdf_array_get(c, fields, i), onPages, prune, 0)) {
            ++off;
            if (prune)
                pdf_array_delete(c, fields, i);
        }
    return off;
}

// Object 0 heads the list of free objects and is never an object of the
// file; a damaged file's cross-reference table may still list it as one
// (inside an object stream). MuPDF's writer then tries to read it and stops
// ("object out of range"): it is made free again.
void freeObjectZero(pdf_document* doc)
{
    run([&](fz_context* c) {
        if (pdf_xref_len(c, doc) <= 0)
            return;
        pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, 0);
        if (e->type == 'f' || e->type == 0)
            return;
        pdf_drop_obj(c, e->obj);
        e->obj = nullptr;
        fz_drop_buffer(c, e->stm_buf);
        e->stm_buf = nullptr;
        e->type = 'f';
        e->ofs = 0;
        e->stm_ofs = 0;
        e->gen = 65535;
        e->num = 0;
    });
}

// Writes the live document (its lock held) with opts into device, or into
// memory without one; the trailer stays as it was. A file that opened can be
// saved: when an object cannot be read, every such object is made null and
// the write tried again; warnings says which.
Buffer writeLiveDocument(
    DocCore& core, const pdf_write_options& opts, QIODevice* device, QStringList* warnings)
{
    const KeepTrailerEntries keep(core.doc);
    freeObjectZero(core.doc);
    // Collecting garbage passes over what cannot be read, and says nothing,
    // and an empty key is written so that it does not read back (the copy
    // made to be written further, too): both are found first.
    if (!everyObjectReads(core.doc)) {
        core.prepareForEdit();
        *warnings = nullUnreadableObjects(core.doc);
    }
    const auto write = [&] {
        if (device) {
            writeDocumentTo(core.doc, opts, device);
            return Buffer();
        }
        return writeToBuffer(core.doc, opts);
    };
    try {
        return write();
    } catch (const PDFError& e) {
        if (e.code() == PDFError::Memory || e.isCancelled())
            throw;
        core.prepareForEdit();
        *warnings = nullUnreadableObjects(core.doc);
        if (warnings->isEmpty())
            throw;
    }
    if (device)
        rewind(device);
    return write();
}

} // namespace

PDFResult<QByteArray> PDFDocument::dataRepresentation(const PDFWriteOptions& options)
{
    return guardPDF("dataRepresentation", [&] { return writeData(options); });
}

QByteArray PDFDocument::writeData(const PDFWriteOptions& options)
{
    // Writes made while this one draws go where they were meant to.
    QIODevice* const target = std::exchange(t_writeTarget, nullptr);
    const WriteTarget nested(nullptr);
    if (isLocked())
        throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
    // A damaged file whose repair found no catalog with a page tree (none
    // at all, or a stream where the catalog should be) would be written as
    // a file that opens nowhere: refused, so nothing is written over the
    // file it came from.
    {
        Lock lock(m_core->mutex);
        const bool hasCatalog = run([&](fz_context* c) {
            pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, m_core->doc), PDF_NAME(Root));
            return pdf_is_dict(c, root) && !pdf_is_stream(c, root)
                && pdf_is_dict(c, pdf_dict_get(c, root, PDF_NAME(Pages)))
                && !mu::typedAsCrossReference(c, root);
        });
        if (!hasCatalog)
            throw PDFError(PDFError::Generic,
                QStringLiteral("The document has no catalog with a page tree: it cannot be written."));
    }
    // What is still to be read from a file rewritten since would come out
    // as other bytes (broken streams, fonts and pages), written as success.
    if (m_core->sourceChangedInPlace())
        throw PDFError(PDFError::Generic,
            QStringLiteral("The file the document was read from was changed by another program since it "
                           "was opened."));
    // The options of the written file.
    pdf_write_options o = pdf_default_write_options;
    o.do_garbage = options.garbageCollect ? 1 : 0;
    o.do_compress = 1;
    QString user = options.userPassword, owner = options.ownerPassword;
    if (!owner.isEmpty() || !user.isEmpty()) {
        if (owner.isEmpty())
            owner = user; // someone must be able to change the permissions
        const QByteArray u = user.toUtf8(), ow = owner.toUtf8();
        if (u.size() > 127 || ow.size() > 127)
            throw PDFError(PDFError::Range, QStringLiteral("Passwords are limited to 127 bytes."));
        o.do_encrypt = PDF_ENCRYPT_AES_256;
        qstrncpy(o.upwd_utf8, u.constData(), sizeof o.upwd_utf8);
        qstrncpy(o.opwd_utf8, ow.constData(), sizeof o.opwd_utf8);
        int perms = ~0 & ~3;
        if (!options.allowsCopying)
            perms &= ~(PDF_PERM_COPY);
        if (!options.allowsPrinting)
            perms &= ~(PDF_PERM_PRINT | PDF_PERM_PRINT_HQ);
        o.permissions = perms;
    } else if (options.keepsEncryption && m_encrypted) {
        o.do_encrypt = PDF_ENCRYPT_KEEP;
    } else {
        o.do_encrypt = PDF_ENCRYPT_NONE;
    }
    post(PDFNotification::DidBeginWrite, { { QStringLiteral("PDFDocumentPageCount"), pageCount() } });
    std::vector<std::shared_ptr<PDFPage>> pages;
    {
        Lock lock(m_core->mutex);
        m_graftCache.reset(); // later moves graft afresh (sources may have changed)
        pages = this->pages();
        // Never fewer pages than the document shows.
        if (int(pages.size()) != pageCount())
            throw PDFError(PDFError::Generic,
                QStringLiteral("%1 of the document's %2 pages could not be read.")
                    .arg(pageCount() - int(pages.size()))
                    .arg(pageCount()));
        // A damaged file whose cross-reference table only seemed sound is
        // repaired by MuPDF when an object it loads turns out broken: here,
        // before the write, not in its middle. A repair may rebuild the
        // page tree from other objects than the pages shown were read from;
        // a tree that then holds fewer pages would be written as a file
        // without them: refused, so nothing is written over the file.
        m_core->prepareForEdit();
        keepPagesAsRead();
        const int inTree = run([&](fz_context* c) { return pdf_count_pages(c, m_core->doc); });
        if (inTree < int(pages.size()))
            throw PDFError(PDFError::Generic,
                QStringLiteral(
                    "The file is damaged: its page tree holds %1 of the document's %2 pages, so it "
                    "cannot be written.")
                    .arg(inTree)
                    .arg(pages.size()));
        m_writeWarnings.clear();
    }

    // 0. A form that asks its readers to make the appearances of its fields
    //    (/NeedAppearances) has them made here, on every page as the pages
    //    show them, and then asks no more: each reader would otherwise draw
    //    the fields its own way, some not at all.
    {
        const bool asks = [&] {
            Lock lock(m_core->mutex);
            return m_core->formAskedAppearances || run([&](fz_context* c) {
                return pdf_to_bool(
                    c, pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/AcroForm/NeedAppearances"));
            });
        }();
        if (asks) {
            for (const auto& page : pages)
                page->annotations();
            Lock lock(m_core->mutex);
            run([&](fz_context* c) {
                pdf_dict_dels(
                    c, pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/AcroForm"), "NeedAppearances");
            });
        }
    }

    // 1. Every page draws itself; its own content is a marker, the program's
    //    drawing becomes overlay pages.
    QByteArray overlayBytes;
    QBuffer overlayOut(&overlayBytes);
    overlayOut.open(QIODevice::WriteOnly);
    std::vector<std::vector<Layer>> layers(pages.size());
    std::vector<bool> ownOnly(pages.size(), false);
    {
        PdfWriteCanvas canvas(&overlayOut);
        for (size_t i = 0; i < pages.size(); ++i) {
            post(PDFNotification::DidBeginPageWrite, { { PDFNotification::PageIndexKey, qint64(i) } });
            canvas.beginPage(pages[i].get());
            pages[i]->draw(canvas, PDFDisplayBox::Media);
            std::vector<Layer> drawn = canvas.takeLayers();
            // Most pages draw only their own content: they keep no layers.
            if (drawn.size() == 1 && drawn[0].kind == Layer::OwnContent)
                ownOnly[i] = true;
            else
                layers[i] = std::move(drawn);
        }
        canvas.finish();
    }
    overlayOut.close();

    QByteArray bytes;
    QBuffer memory(&bytes);
    QIODevice* const out = target ? target : &memory;
    if (!target)
        memory.open(QIODevice::WriteOnly);

    // 2. A document the writing changes nothing of (no drawing of the
    //    program's, no outline set, no boxes to clip, no filter, an
    //    encryption of its own or none) is written as it is, as the file
    //    it came from would be.
    Buffer snapshot;
    {
        Lock lock(m_core->mutex);
        // An outline read as empty from a file that has none is written as
        // none: the file needs no outline set.
        const bool outlineAsItIs = !m_outlineLoaded
            || ((!m_outlineRoot || m_outlineRoot->numberOfChildren() == 0) && !run([&](fz_context* c) {
                   return pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/Outlines");
               }));
        std::vector<pdf_obj*> pageObjects;
        pageObjects.reserve(pages.size());
        for (const auto& page : pages)
            pageObjects.push_back(page->pageObject());
        const bool fieldsAsTheyAre
            = run([&](fz_context* c) { return fieldsOffThePages(c, m_core->doc, pageObjects, false) == 0; });
        bool asItIs = overlayBytes.isEmpty() && !options.filter && o.do_encrypt != PDF_ENCRYPT_KEEP
            && outlineAsItIs && fieldsAsTheyAre
            && std::find(ownOnly.begin(), ownOnly.end(), false) == ownOnly.end();
        for (size_t i = 0; asItIs && i < pages.size(); ++i) {
            pdf_obj* page = pages[i]->pageObject();
            asItIs = !run([&](fz_context* c) { return clipBoxesToMedia(c, page, false); });
        }
        if (asItIs) {
            writeLiveDocument(*m_core, o, out, &m_writeWarnings);
        } else {
            // 3. Otherwise an unencrypted copy of the live document, in
            //    memory only.
            pdf_write_options plain = pdf_default_write_options;
            plain.do_encrypt = PDF_ENCRYPT_NONE;
            snapshot = writeLiveDocument(*m_core, plain, nullptr, &m_writeWarnings);
        }
    }
    if (!snapshot) {
        post(PDFNotification::DidEndWrite);
        return bytes;
    }
    Core copy = openCore(snapshot.get());
    snapshot.reset();
    pdf_document* doc = copy->doc;
    const int n = run([&](fz_context* c) { return pdf_count_pages(c, doc); });
    if (n != int(pages.size()))
        throw PDFError(PDFError::Generic,
            QStringLiteral("The copy has %1 pages instead of %2.").arg(n).arg(pages.size()));
    {
        // The outline tree as edited (when it was read or set at all).
        Lock lock(m_core->mutex);
        if (m_outlineLoaded)
            PDFOutline::write(m_outlineRoot.get(), pages, doc);
    }

    // 4. Layers into the copy.
    Core overlay;
    GraftMap overlayMap;
    if (!overlayBytes.isEmpty()) {
        Buffer ob = copiedBuffer(overlayBytes);
        overlay = openCore(ob.get());
        overlayMap.reset(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
    }
    const std::vector<Obj> pageObjects = pageObjectsInOneWalk(doc, int(pages.size()));
    std::vector<pdf_obj*> copyPages;
    copyPages.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf_obj* page = !pageObjects.empty()
            ? pageObjects[i].get()
            : run([&](fz_context* c) { return pdf_lookup_page_obj(c, doc, int(i)); });
        copyPages.push_back(page);
        run([&](fz_context* c) { clipBoxesToMedia(c, page); });
        if (ownOnly[i])
            continue;
        composePage(doc, page, layers[i], overlay ? overlay->doc : nullptr, overlayMap.get());
    }
    overlayMap.reset();
    run([&](fz_context* c) { fieldsOffThePages(c, doc, copyPages, true); });
    if (options.filter)
        applyFilter(doc, *options.filter);

    // 5. The copy with the options.
    if (o.do_encrypt == PDF_ENCRYPT_KEEP)
        keepEncryption(doc);
    writeDocumentTo(doc, o, out);
    post(PDFNotification::DidEndWrite);
    return bytes;
}

void PDFDocument::keepEncryption(pdf_document* copy)
{
    // The copy takes the file's encryption dictionary (made direct: it is
    // never encrypted itself) and ID, and the key of the password the file
    // was opened with; written so, it opens with the same passwords and
    // grants the same permissions.
    QByteArray password;
    pdf_obj* encrypt = nullptr;
    pdf_obj* id = nullptr;
    {
        Lock lock(m_core->mutex);
        password = m_password;
        run([&](fz_context* c) {
            pdf_obj* trailer = pdf_trailer(c, m_core->doc);
            // As the file holds it: the dictionary in memory may have been
            // read again and decrypted.
            pdf_obj* written = encryptionDictionaryAsWritten(c, m_core->doc);
            pdf_obj* own
                = written ? written : pdf_resolve_indirect(c, pdf_dict_get(c, trailer, PDF_NAME(Encrypt)));
            fz_try(c)
            {
                if (pdf_is_dict(c, own))
                    encrypt = pdf_graft_object(c, copy, own);
                if (pdf_obj* ownId = pdf_dict_get(c, trailer, PDF_NAME(ID)); pdf_is_array(c, ownId))
                    id = pdf_graft_object(c, copy, ownId);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, written);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        });
    }
    if (!encrypt) {
        if (id)
            run([&](fz_context* c) { pdf_drop_obj(c, id); });
        throw PDFError(PDFError::Generic, QStringLiteral("The file's encryption could not be read again."));
    }
    // Once the copy has a key, whatever it reads from its file would be
    // decrypted: every object and stream it holds is read in first, plain.
    run([&](fz_context* c) {
        const int count = pdf_xref_len(c, copy);
        for (int num = 1; num < count; ++num) {
            pdf_obj* object = pdf_load_object(c, copy, num);
            pdf_drop_obj(c, object);
            if (!pdf_obj_num_is_stream(c, copy, num))
                continue;
            fz_buffer* raw = pdf_load_raw_stream_number(c, copy, num);
            pdf_obj* ref = pdf_new_indirect(c, copy, num, 0);
            fz_try(c)
            {
                pdf_update_stream(c, copy, ref, raw, 1);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, ref);
                fz_drop_buffer(c, raw);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        }
    });
    run([&](fz_context* c) {
        pdf_obj* trailer = pdf_trailer(c, copy);
        pdf_dict_put_drop(c, trailer, PDF_NAME(Encrypt), encrypt);
        if (id)
            pdf_dict_put_drop(c, trailer, PDF_NAME(ID), id);
        pdf_drop_crypt(c, copy->crypt);
        copy->crypt = nullptr;
        copy->crypt = pdf_new_crypt(
            c, pdf_dict_get(c, trailer, PDF_NAME(Encrypt)), pdf_dict_get(c, trailer, PDF_NAME(ID)));
    });
    const int granted
        = run([&](fz_context* c) { return pdf_authenticate_password(c, copy, password.constData()); });
    if (!granted)
        throw PDFError(PDFError::Generic, QStringLiteral("The file's encryption could not be kept."));
}

QStringList PDFDocument::lastWriteWarnings() const
{
    Lock lock(m_core->mutex);
    return m_writeWarnings;
}

bool PDFDocument::writeToFile(const QString& path, const PDFWriteOptions& options, QString* error)
{
    // Past a file size limit the write fails with its reason.
    ignoreFileSizeLimitSignal();
    // Messages while writing name the file written.
    const mu::LogSubject subject(QFileInfo(path).fileName());
    const PDFResult<void> written = guardPDF("writeToFile", [&] {
        // Temporary file beside the target, renamed over it only when complete.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw PDFError(PDFError::Generic, f.errorString());
        {
            const WriteTarget into(&f);
            writeData(options);
        }
        // Flushed first: the last buffered bytes failing to go (a full disk)
        // report why, where a failed commit says only that it failed.
        errno = 0;
        if (!f.flush() || !f.commit())
            throw PDFError(
                PDFError::Generic, QStringLiteral("the file cannot be written: %1").arg(writeFailure(f)));
    });
    if (!written && error)
        *error = written.failure().message;
    return written.ok();
}

bool writeToDevice(PDFDocument& document, QIODevice& device, const PDFWriteOptions& options, QString* error)
{
    if (!device.isWritable()) {
        if (error)
            *error = QStringLiteral("The device is not open for writing.");
        return false;
    }
    const auto* file = qobject_cast<QFileDevice*>(&device);
    const mu::LogSubject subject(file ? QFileInfo(file->fileName()).fileName() : QString());
    const WriteTarget into(&device);
    const PDFResult<QByteArray> written = document.dataRepresentation(options);
    if (!written && error)
        *error = written.failure().message;
    return written.ok();
}

} // namespace plat
