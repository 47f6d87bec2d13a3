// A kept reference to an annotation's stored appearance (/AP), so that an
// edit that dropped it can put it back (its undo). The appearance stays in
// the annotation's document: the live document is never written itself, so
// the streams the entry refers to stay there.
#pragma once

#include <memory>

struct pdf_obj;

namespace plat {

namespace mu {
struct DocCore;
}

class PDFAnnotation;

class PDFAppearanceSnapshot
{
public:
    // The annotation's stored appearance now; null when it has none.
    static std::shared_ptr<const PDFAppearanceSnapshot> take(const PDFAnnotation& annotation);
    ~PDFAppearanceSnapshot();
    PDFAppearanceSnapshot(const PDFAppearanceSnapshot&) = delete;
    PDFAppearanceSnapshot& operator=(const PDFAppearanceSnapshot&) = delete;

    // Puts the appearance back on the annotation it was taken from; the
    // annotation then reports it as its stored appearance until a property
    // change makes the layer draw a new one.
    void restore(PDFAnnotation& annotation) const;

private:
    PDFAppearanceSnapshot() = default;
    std::shared_ptr<mu::DocCore> m_core;
    pdf_obj* m_appearance = nullptr; // held
};

} // namespace plat
