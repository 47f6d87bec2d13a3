/*
 * Takes a counted reference to an annotation's /AP entry, along with the document core it belongs
 * to, and writes that same entry back on restore.
 */
#include "platform/pdf/PDFAppearanceSnapshot.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"

namespace plat {

using namespace mu;

std::shared_ptr<const PDFAppearanceSnapshot> PDFAppearanceSnapshot::take(const PDFAnnotation& annotation)
{
    if (!annotation.hasAppearanceStream())
        return nullptr;
    std::shared_ptr<PDFAppearanceSnapshot> snapshot(new PDFAppearanceSnapshot);
    // Sharing the core keeps it, and the mutex the destructor locks, alive as long as the held
    // object.
    snapshot->m_core = annotation.core();
    annotation.withDictionary([&](pdf_obj* d) {
        if (pdf_obj* ap = dget(d, PDF_NAME(AP)))
            snapshot->m_appearance = keep(ap);
    });
    if (!snapshot->m_appearance)
        return nullptr;
    return snapshot;
}

PDFAppearanceSnapshot::~PDFAppearanceSnapshot()
{
    if (m_appearance) {
        Lock lock(m_core->mutex);
        pdf_drop_obj(ctx(), m_appearance);
    }
}

void PDFAppearanceSnapshot::restore(PDFAnnotation& annotation) const
{
    // The held object belongs to one core, so an annotation on another is left untouched.
    if (!m_appearance || annotation.core() != m_core)
        return;
    // A program-drawn appearance marks the annotation as keeping the one it
    // has; the kept entry then replaces what that drawing wrote.
    annotation.setAppearance([](QPainter&, const QSizeF&) {});
    // dputDrop uses up a reference; the extra keep leaves the snapshot its own, so restore can run
    // again.
    annotation.withDictionary([&](pdf_obj* d) { dputDrop(d, PDF_NAME(AP), keep(m_appearance)); });
    annotation.changed();
}

} // namespace plat
