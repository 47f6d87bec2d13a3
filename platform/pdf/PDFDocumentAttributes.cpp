// A PDF document's attributes (title, author, subject, keywords, dates: its
// Info dictionary) and the root of its outline.
#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFKeywords.h"
#include "platform/pdf/PDFOutline.h"

#include <QDateTime>
#include <QTimeZone>

namespace plat {

using namespace mu;

namespace {
// Both documentAttributes() and setDocumentAttributes() loop over this table and the date table,
// so a key added here is read, written and also deleted when a caller's map lacks it. Keywords is
// in neither, because it is converted between a list and one string.
const QString kStringKeys[] = { PDFDocumentAttribute::Title, PDFDocumentAttribute::Author,
    PDFDocumentAttribute::Subject, PDFDocumentAttribute::Creator, PDFDocumentAttribute::Producer };
const QString kDateKeys[] = { PDFDocumentAttribute::CreationDate, PDFDocumentAttribute::ModificationDate };
} // namespace

QVariantMap PDFDocument::documentAttributes() const
{
    QVariantMap m;
    // Held to the end: info and the values found in it are borrowed pointers into the document,
    // not references of their own.
    Lock lock(m_core->mutex);
    if (isLocked())
        return m;
    pdf_document* doc = m_core->doc;
    pdf_obj* info = run([&](fz_context* c) { return pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Info)); });
    if (!info)
        return m;
    // Gives null for an absent key, which then gets no entry in the map at all.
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
            // Zero or less counts as no date, so a date at or before 1970-01-01 00:00 UTC gets no
            // entry.
            if (secs > 0)
                m.insert(k, QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()));
        }
    if (pdf_obj* v = get(PDFDocumentAttribute::Keywords))
        m.insert(PDFDocumentAttribute::Keywords, PDFKeywords::split(textOf(v)));
    return m;
}

// The map is the whole new state of the known keys, not a set of changes: given only a Title, this
// deletes Author, Keywords and both dates. Other entries of the Info dictionary stay.
void PDFDocument::setDocumentAttributes(const QVariantMap& attributes)
{
    Lock lock(m_core->mutex);
    m_core->prepareForEdit();
    pdf_document* doc = m_core->doc;
    pdf_obj* info = run([&](fz_context* c) {
        pdf_obj* i = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Info));
        // True for a missing entry as well as for one of another type, which the new dictionary
        // replaces.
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
                // The first call takes a C string, which ends at its first NUL; the second is
                // given the length and so writes every byte.
                if (whole.isEmpty())
                    pdf_dict_put_text_string(c, info, name, v.constData());
                else
                    pdf_dict_put_string(c, info, name, whole.constData(), size_t(whole.size()));
            }
            // Runs whether or not the put threw, so the name is released once; the rethrow then
            // hands the error on to run().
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
        // A missing key gives an invalid date, so it is deleted like an unusable value.
        const QDateTime t = attributes.value(k).toDateTime();
        if (!t.isValid()) {
            del(k);
            continue;
        }
        const QByteArray kk = k.toLatin1();
        // Only the instant in whole seconds is kept: 12:00:00.750 at +02:00 reads back as 10:00:00
        // UTC.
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
    // Returns before the flag is set, so the outline can still be read once the document is
    // unlocked.
    if (isLocked())
        return nullptr;
    if (!m_outlineLoaded) {
        // Set before reading: a nested call on this thread passes the recursive mutex and gets the
        // current root instead of reading again.
        m_outlineLoaded = true;
        m_outlineRoot = PDFOutline::read(const_cast<PDFDocument&>(*this));
    }
    return m_outlineRoot;
}

void PDFDocument::setOutlineRoot(std::shared_ptr<PDFOutline> root)
{
    Lock lock(m_core->mutex);
    // Keeps outlineRoot() from replacing this root with the file's, even when the root given is
    // null.
    m_outlineLoaded = true;
    m_outlineRoot = std::move(root);
    if (m_outlineRoot)
        m_outlineRoot->setDocument(this);
}

} // namespace plat
