// A PDF document's encryption, unlocking with a password, and the
// permissions it grants.
#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/MuPDF.h"

#include <algorithm>

namespace plat {

using namespace mu;

bool PDFDocument::isEncrypted() const
{
    return m_encrypted;
}
bool PDFDocument::isLocked() const
{
    return m_accessLevel == 0;
}
// The levels are ordered, which lets the unlock compare them: 0 is locked, 1 opened with the user
// password, 2 with the owner's.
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
        // MuPDF answers with bits: 2 for the user password, 4 for the owner's, both when one
        // password serves as both. An answer of 1 alone, no password needed, fails the mask and is
        // refused.
        if (bits == 0 || !(bits & 6))
            return false;
        before = m_accessLevel;
        // The level never drops: an answer of 6 gives 2, and an answer of 2 gives 1 but leaves a
        // document already at 2 there.
        after = std::max(m_accessLevel, (bits & 4) ? 2 : 1);
        m_accessLevel = after;
        m_password = pw;
        // Only leaving the locked state reads the pages; going from 1 to 2 keeps the pages already
        // loaded.
        if (before == 0) {
            loadPages();
            startPageTreeCheck();
        }
    }
    // Told after the block above has released the document lock, so that observers do not run
    // under it. A password that raises nothing returns true silently.
    if (after > before) {
        if (m_delegate)
            m_delegate->documentDidUnlock(*this);
        post(PDFNotification::DidUnlock);
    }
    return true;
}

namespace {

// What the file grants, asked of it only when it was opened with the user
// password: the owner has every permission, a locked document none.
template <class Ask> bool granted(int accessLevel, DocCore& core, Ask ask)
{
    if (accessLevel == 2)
        return true;
    if (accessLevel == 0)
        return false;
    Lock lock(core.mutex);
    pdf_document* doc = core.doc;
    return run([&](fz_context* c) { return bool(ask(c, doc)); });
}

} // namespace

bool PDFDocument::allowsCopying() const
{
    return granted(m_accessLevel, *m_core,
        [](fz_context* c, pdf_document* doc) { return pdf_has_permission(c, doc, FZ_PERMISSION_COPY); });
}

bool PDFDocument::allowsPrinting() const
{
    return granted(m_accessLevel, *m_core,
        [](fz_context* c, pdf_document* doc) { return pdf_has_permission(c, doc, FZ_PERMISSION_PRINT); });
}

bool PDFDocument::grantsEveryPermission() const
{
    // One missing bit is enough for false at level 1; level 2 answers true without the bits being
    // read.
    const int every = PDF_PERM_PRINT | PDF_PERM_MODIFY | PDF_PERM_COPY | PDF_PERM_ANNOTATE | PDF_PERM_FORM
        | PDF_PERM_ASSEMBLE | PDF_PERM_PRINT_HQ;
    return granted(m_accessLevel, *m_core, [every](fz_context* c, pdf_document* doc) {
        return (pdf_document_permissions(c, doc) & every) == every;
    });
}

} // namespace plat
