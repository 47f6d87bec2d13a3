// A page of a PDF document. The object keeps its identity for its whole life:
// removed from a document it stays valid (undo holds it) and can be inserted
// again, into the same or another document. Geometry is in the page's PDF
// user space (points, y up, unrotated); conversion to MuPDF's space lives in
// PDFPage.cpp only.
//
// Thread safety: every method may be called from any thread; MuPDF work is
// done under the owning document's lock, rendering and text analysis of
// display lists outside it.
//
// Lock order, everywhere in the PDF layer: a document's lock (the recursive
// mutex of its core; two documents' locks only together, through std::lock)
// before its list of pages (PDFDocument's page mutex), before a page's or an
// annotation's own state lock (m_stateMutex), before the leaf locks (the
// core's kept geometry, the page cache). A page's state lock is never held
// while a document's lock is taken: a page that needs a document of its own
// (core()) makes it without that lock.
#pragma once

#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pdf_obj;

namespace plat {

namespace mu {
struct DocCore;
}

class PDFDocument;
class PDFAnnotation;
class PDFSelection;
class PageCanvas;
class TextPage;
class RenderCancel;
struct PageLists;

// What to render and how.
struct PDFRenderOptions
{
    PDFDisplayBox box = PDFDisplayBox::Crop;
    double scale = 1.0; // device pixels per point
    bool content = true; // page content
    bool annotations = true; // annotation appearances (display flag honoured)
    bool transparent = true; // unpainted paper stays transparent, else white
    bool opaqueRGB = false; // QImage::Format_RGB888 on white instead of premultiplied RGBA
    bool printing = false; // use the annotations' print flag instead of hidden flag
    int timeoutMs = 0; // 0 = no limit
    const RenderCancel* cancel = nullptr;
};

// Base of the captured drawing state of a page (see captureDrawingState);
// immutable once captured, shared by the drawings that use it.
class PDFPageDrawingState
{
public:
    virtual ~PDFPageDrawingState() = default;
};

class PDFPage : public std::enable_shared_from_this<PDFPage>
{
public:
    // A blank US Letter page not in any document.
    PDFPage();
    virtual ~PDFPage();
    PDFPage(const PDFPage&) = delete;
    PDFPage& operator=(const PDFPage&) = delete;

    // A page sized to the image (at its resolution, 72 dpi when unknown)
    // showing the image; made through the page factory.
    static std::shared_ptr<PDFPage> fromImage(const QImage& image);

    // The document holding the page, or nullptr while it is in none.
    PDFDocument* document() const;
    // Index in its document or PDFNotFound.
    qint64 index() const;

    // Boxes (user space). Defaults: crop = media, others = crop, clipped to media.
    QRectF boundsForBox(PDFDisplayBox box) const;
    // An empty rectangle removes the box (not for the media box).
    void setBoundsForBox(const QRectF& bounds, PDFDisplayBox box);
    // 0, 90, 180 or 270.
    int rotation() const;
    void setRotation(int degrees);
    // The order the keyboard visits the page's annotations (/Tabs): 'R' by
    // rows, 'C' by columns, 'S' or 0 (none given) in the order of /Annots.
    char annotationTabOrder() const;
    // From /PageLabels, else the page number; empty when not in a document.
    QString label() const;

    // Maps user space to the box's display space: origin at the box's
    // top-left corner as displayed (rotation applied), y down, in points
    // (user units applied).
    QTransform displayTransform(PDFDisplayBox box) const;
    // Points per user-space unit (/UserUnit, normally 1).
    double userUnit() const;
    // Size of the box as displayed (rotation and user unit applied).
    QSizeF displaySize(PDFDisplayBox box) const;

    // Text of the page content (annotations are not page text).
    QString string() const;
    qint64 numberOfCharacters() const;
    QRectF characterBoundsAtIndex(qint64 index) const;
    // Character under the point, or -1 (PDFNotFound for the platform API).
    qint64 characterIndexAtPoint(const QPointF& point) const;
    // Whether the page content draws an image under the point.
    bool isImageAtPoint(const QPointF& point) const;
    // Never null: a page whose text cannot be read has an empty text page.
    std::shared_ptr<const TextPage> textPage() const;

    // Selections (empty when nothing is selected).
    PDFSelection selectionForRect(const QRectF& rect) const;
    PDFSelection selectionForRange(qint64 location, qint64 length) const;
    PDFSelection selectionForWordAtPoint(const QPointF& point) const;
    PDFSelection selectionForLineAtPoint(const QPointF& point) const;
    PDFSelection selectionFromPointToPoint(const QPointF& from, const QPointF& to) const;

    // Annotations in /Annots order (widgets included), identity-stable.
    std::vector<std::shared_ptr<PDFAnnotation>> annotations() const;
    // Adds the annotation (taking it from its page, if any) at the end or at
    // an index of /Annots; the object keeps its identity. False, with
    // nothing changed, on a page of a damaged file that has no dictionary
    // to hold it.
    bool addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    bool insertAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, qint64 index);
    // Undoing a removal: puts the annotation back at its index of /Annots as
    // it was taken off, its appearance kept as it was (not drawn anew, which
    // would give a file's annotation without one an appearance and bounds of
    // the layer's making).
    bool putBackAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, qint64 index);
    void removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    // Moves the annotation at index `from` of /Annots to index `to` in place
    // (the same dictionary and object; nothing for equal or invalid indexes).
    void moveAnnotation(qint64 from, qint64 to);

    // A one-page PDF of this page as displayed (rotation and the program's
    // drawing included), or the failure.
    PDFResult<QByteArray> dataRepresentation() const;
    // A new page (through the factory) with a copy of this page's content,
    // boxes, rotation and annotations, in no document; the failure when the
    // page cannot be read.
    PDFResult<std::shared_ptr<PDFPage>> copy() const;

    // Renders the page as MuPDF draws it (content and/or annotations); the
    // failure when cancelled, beyond the limits or not drawable (damaged
    // content is drawn as far as possible).
    PDFResult<QImage> render(const PDFRenderOptions& options) const;
    // Content only, at a resolution in dots per inch, transparent or white.
    PDFResult<QImage> contentImage(PDFDisplayBox box, double dpi, bool transparent) const;

    // Draws the page onto a canvas in user space. The program's page class
    // overrides it to add its own drawing around the content; the writer calls
    // it for every page.
    virtual void draw(PageCanvas& canvas, PDFDisplayBox box);

    // What one drawing reads beyond the PDF itself, taken on the thread that
    // changes the page (the program's page copies its drawing objects and its
    // document's settings into it), so that a drawing on another thread reads
    // no object that thread is changing. The base page has none (nullptr).
    // externalTarget: the drawing is for a file or a printer.
    virtual std::shared_ptr<const PDFPageDrawingState> captureDrawingState(bool externalTarget) const;
    // Draws from a state captured before (nullptr: as draw() does).
    virtual void draw(PageCanvas& canvas, PDFDisplayBox box, const PDFPageDrawingState* state);
    // Whether draw(canvas, box, state) onto a canvas for a file gives the
    // page's own content alone: the whole page, untransformed, with nothing
    // painted, placed or annotated over it. Answered from the state, without
    // drawing, so that copies of a plain page need not draw it; false when
    // unsure (the base page: always).
    virtual bool drawsOwnContentOnly(const PDFPageDrawingState* state) const;

    // Bumped by every change of the page; caches compare it.
    quint64 version() const { return m_version.load(); }
    void changed();
    // A change of the page's annotations alone: what is drawn changes, the
    // text (read from the page's content alone) stays.
    void annotationsChanged();

    // ---- for the PDF layer (and the annotation classes) ----------------------
    std::shared_ptr<mu::DocCore> core() const;
    pdf_obj* pageObject() const; // borrowed; valid while the page is bound
    void bind(std::shared_ptr<mu::DocCore> core, pdf_obj* obj, PDFDocument* document);
    void setDocument(PDFDocument* document);
    // Matrix from user space to MuPDF's page space (y down, crop box origin,
    // rotation applied). Requires the document lock.
    QTransform userToMuPDF() const;
    // Display lists (content, annotations) for the current version.
    std::shared_ptr<PageLists> displayLists(
        bool content, bool annotations, bool printing, const RenderCancel* cancel) const;
    // Drops cached lists, text and the annotation list (after structural edits).
    void invalidate();
    // Frees the cached display lists (built again when next needed); views
    // call it for pages scrolled out of sight to bound memory.
    void releaseDisplayLists() const;
    // Rebinds the loaded annotation objects after the page moved to new dictionaries.
    void rebindAnnotations(const std::vector<pdf_obj*>& dicts);
    bool annotationsLoaded() const;

private:
    friend class PDFDocument;
    std::shared_ptr<PDFPage> copyPage() const; // throws PDFError
    QImage renderImage(const PDFRenderOptions& options) const; // throws PDFError
    std::shared_ptr<const TextPage> loadTextPage() const; // throws PDFError
    void loadAnnotations() const;
    // Drops the cached lists and text, or the lists alone (m_stateMutex held).
    void forgetCachedLocked();
    void forgetListsLocked();

    mutable std::mutex m_stateMutex; // guards the fields below (not MuPDF)
    std::shared_ptr<mu::DocCore> m_core;
    pdf_obj* m_obj = nullptr;
    // The dictionary m_obj led to when the page was bound (when m_obj is a
    // reference): held so that a later repair of a damaged file, which may
    // read that object number as null, does not take the page from its
    // document (PDFDocument::keepPagesAsRead()).
    pdf_obj* m_readDict = nullptr;
    PDFDocument* m_document = nullptr;
    std::atomic<quint64> m_version { 1 };
    // Held by the page cache (PageCache.h), which bounds their memory.
    mutable std::weak_ptr<const TextPage> m_text;
    mutable std::weak_ptr<PageLists> m_lists;
    mutable bool m_annotationsLoaded = false;
    mutable std::vector<std::shared_ptr<PDFAnnotation>> m_annotations;
};

} // namespace plat
