#include "platform/pdf/PDFAnnotationBounds.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"

namespace plat {

using namespace mu;

namespace mu {

QRectF annotationBounds(DocCore& core, pdf_obj* dict)
{
    // Kept only while no hold that may change the document is inside (the
    // calling thread's own outer hold may have changed it already).
    const bool keep = core.mutex.changingHolds() == 0;
    if (keep) {
        if (core.boundsChanges != core.mutex.changes()) {
            core.bounds.clear();
            core.boundsChanges = core.mutex.changes();
        } else if (const auto it = core.bounds.find(dict); it != core.bounds.end()) {
            return it->second;
        }
    }
    fz_context* c = ctx();
    const bool repaired = pdf_was_repaired(c, core.doc);
    const QRectF bounds
        = toQt(run([&](fz_context* cc) { return pdf_dict_get_rect(cc, dict, PDF_NAME(Rect)); }));
    if (pdf_was_repaired(c, core.doc) != repaired) {
        // Reading the object repaired the file: the objects were read anew.
        core.mutex.changedWhileReading();
        core.bounds.clear();
        return bounds;
    }
    if (keep && dict) {
        constexpr size_t kMostKept = 1 << 16;
        if (core.bounds.size() >= kMostKept)
            core.bounds.clear();
        core.bounds.emplace(dict, bounds);
    }
    return bounds;
}

} // namespace mu

std::vector<QRectF> boundsOfAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations)
{
    std::vector<QRectF> out(annotations.size());
    // Only read under the lock: what was read stays good until the document changes.
    DocMutex::ReadingHold reading;
    Core locked;
    Lock lock;
    for (size_t i = 0; i < annotations.size(); ++i) {
        const PDFAnnotation* annotation = annotations[i].get();
        if (!annotation)
            continue;
        Core c = annotation->core();
        if (!c)
            continue;
        if (c != locked) {
            // One document's lock at a time.
            if (lock.owns_lock())
                lock.unlock();
            lock = Lock(c->mutex);
            locked = std::move(c);
        }
        // Read under the document's lock, as bounds() reads it.
        out[i] = annotationBounds(*locked, annotation->dictionary());
    }
    return out;
}

} // namespace plat
