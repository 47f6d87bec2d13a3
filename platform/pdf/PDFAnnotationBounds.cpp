#include "platform/pdf/PDFAnnotationBounds.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"

namespace plat {

using namespace mu;

std::vector<QRectF> boundsOfAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations)
{
    std::vector<QRectF> out(annotations.size());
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
        pdf_obj* d = annotation->dictionary();
        out[i] = toQt(run([&](fz_context* cc) { return pdf_dict_get_rect(cc, d, PDF_NAME(Rect)); }));
    }
    return out;
}

} // namespace plat
