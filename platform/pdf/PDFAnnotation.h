// Base of every annotation object of the layer: the annotation dictionary in
// its document, its page, type and bounds (user space, straight from /Rect).
//
// Identity: the object stays the same while the annotation is moved, removed
// and put back; it holds the dictionary, never a MuPDF pdf_annot (those are
// looked up on demand, since MuPDF's page caches go stale when /Annots is
// edited directly).
//
// Adding a kind:
//   1. Derive `PDFAnnotationSquare` (etc.) from PDFAnnotation; give it a
//      default constructor (reading) and a bounds constructor that calls
//      PDFAnnotation(bounds, "Square") (a new detached dictionary).
//   2. Typed properties read and write the dictionary under the document lock
//      (`std::lock_guard l(core()->mutex)`, calls through mu::run()), then call
//      changed().
//   3. Register the class by its name, once, in the kinds' registration
//      function: Engine::registerAnnotationClass("PDFAnnotationSquare",
//      [] { return std::make_shared<PDFAnnotationSquare>(); }).
//      platformClassFor() maps /Subtype (and /FT of widgets) to these names;
//      the document's delegate may substitute the program's class name.
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <memory>
#include <mutex>

struct pdf_obj;

namespace plat {

namespace mu {
struct DocCore;
}

class PDFPage;
class PageCanvas;

class PDFAnnotation : public std::enable_shared_from_this<PDFAnnotation> {
public:
    // An object to be bound to a dictionary read from a file.
    PDFAnnotation();
    // A new annotation with the subtype ("Square", "Link", ...) and bounds, on
    // no page until added to one.
    PDFAnnotation(const QRectF& bounds, const QString& subtype);
    virtual ~PDFAnnotation();
    PDFAnnotation(const PDFAnnotation&) = delete;
    PDFAnnotation& operator=(const PDFAnnotation&) = delete;

    // /Subtype without the slash ("Square", "Widget", ...).
    QString type() const;
    // The platform class for this annotation ("PDFAnnotationSquare", ...).
    QString platformClassName() const;

    std::shared_ptr<PDFPage> page() const;

    QRectF bounds() const;
    void setBounds(const QRectF& bounds);
    QString contents() const;
    void setContents(const QString& contents);
    // Not hidden (/F bit 2).
    bool shouldDisplay() const;
    bool shouldPrint() const;

    // Draws the annotation onto a canvas (its appearance). Overridable.
    virtual void draw(PageCanvas& canvas, PDFDisplayBox box);

    // Bumped by every change.
    quint64 version() const { return version_; }
    void changed();

    // ---- for the PDF layer and the kinds ----------------------------------------
    // Platform class name for a dictionary (requires the document lock).
    static QString platformClassFor(const std::shared_ptr<mu::DocCore>& core, pdf_obj* dict);
    std::shared_ptr<mu::DocCore> core() const;
    pdf_obj* dictionary() const;  // borrowed
    void bind(std::shared_ptr<mu::DocCore> core, pdf_obj* dict, std::shared_ptr<PDFPage> page);
    void unbind();
    void detachFromPage();
    // The dictionary as an object of the target document (copied there when it
    // lives elsewhere), as a new reference; the caller holds the target's lock.
    pdf_obj* adoptInto(const std::shared_ptr<mu::DocCore>& target);

private:
    mutable std::mutex stateMutex_;
    std::shared_ptr<mu::DocCore> core_;
    pdf_obj* dict_ = nullptr;
    std::weak_ptr<PDFPage> page_;
    quint64 version_ = 1;
};

}  // namespace plat
