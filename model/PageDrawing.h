// How a page draws itself with everything it carries, on screen and into
// written files alike: the watermarks behind the page, the recognised text,
// the page content with its annotations (or its detached contents), the
// watermarks on top, an imposition frame, the page objects, the page label and
// the printer's marks, inside a drawing transform that mirrors the page and
// scales a resized page's content into its media box.
//
// The page passes a snapshot of what it and its document hold
// (VRL_PageDrawingInput), taken on the main thread before a drawing thread
// starts: copies of the page's drawing objects and one copy of the document's
// drawing settings, so a drawing never reads an object the main thread is
// changing. The PDF content and annotations are drawn by the PDF layer, under
// the page's drawing lock. Drawing never changes the page: where a resized
// page is drawn with its first-loaded media box, local copies of the boxes
// are used.
#pragma once

#include "model/AnnotationScreenDrawing.h"
#include "model/DocumentSettings.h"
#include "model/PageLabelDrawing.h"
#include "model/PageMarks.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdf/PageCanvas.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {
class PDFAnnotation;
class PDFPage;
} // namespace plat
class VRL_OCRPage;
struct VRL_OCRTextDrawing;
class VRL_PDFPage;
class VRL_Watermark;

// A canvas that draws into another one through a transform and a clip. Its
// user space is mapped by `transform` into the base canvas's user space; the
// clip is in the base canvas's user space. The painter it hands out carries
// the transform and clip on top of the base painter's state; that state is
// put back by finish() (also from the destructor) and before every PDF page or
// annotation is handed to the base canvas (whose painter a file writer starts
// afresh afterwards).
class VRL_TransformedPageCanvas : public plat::PageCanvas
{
public:
    VRL_TransformedPageCanvas(
        plat::PageCanvas& base, const QTransform& transform, const QPainterPath& clip = {});
    ~VRL_TransformedPageCanvas() override;
    VRL_TransformedPageCanvas(const VRL_TransformedPageCanvas&) = delete;
    VRL_TransformedPageCanvas& operator=(const VRL_TransformedPageCanvas&) = delete;

    QPainter& painter() override;
    void drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override;
    void drawAnnotationFlat(const plat::PDFAnnotation& annotation, const QTransform& transform) override;
    void drawAnnotation(const plat::PDFAnnotation& annotation) override;
    void drawAnnotationMoved(const plat::PDFAnnotation& annotation, const QTransform& transform) override;
    bool renderTargetIsExternal() const override { return m_base.renderTargetIsExternal(); }
    void setBlendMode(plat::BlendMode mode) override { m_base.setBlendMode(mode); }
    plat::BlendMode blendMode() override { return m_base.blendMode(); }
    QImage imageToDraw(const QImage& image) override { return m_base.imageToDraw(image); }
    void drawGlyphs(const QPointF& position, const QGlyphRun& run, const QColor& color,
        const QList<QString>& texts) override
    {
        painter();
        m_base.drawGlyphs(position, run, color, texts);
    }

    // Ends the painter segment open on the base canvas, if any.
    void finish();
    const QTransform& transform() const { return m_transform; }

private:
    plat::PageCanvas& m_base;
    QTransform m_transform;
    QPainterPath m_clip;
    QPainter* m_open = nullptr;
};

// The five boxes of a page (media, crop, bleed, trim, art) by box code.
using VRL_PageBoxes = std::array<QRectF, 5>;
VRL_PageBoxes VRL_boxesOfPage(const plat::PDFPage& page);

// Everything one drawing of a page reads; immutable once taken.
struct VRL_PageDrawingInput : plat::PDFPageDrawingState
{
    // ---- the page
    plat::PDFDisplayBox effectiveDisplayBox = plat::PDFDisplayBox::Media;
    bool scalesToCurrentMediaBox = false;
    QRectF originalMediaBox;
    QSizeF scale { 1, 1 };
    int proportionateScalingAlignment = 0; // 0 bottom/left, 1 centre, 2 top/right, 3 manual
    qint64 rawIndexInDocument = plat::PDFNotFound; // not found: a filler page
    bool hideOriginalPage = false;
    bool renderOCRText = false;
    bool finalizingOCR = false;
    // The recognised text as it was when the input was taken (none: the
    // page has none, or does not draw it).
    std::shared_ptr<const VRL_OCRTextDrawing> recognizedText;
    // The page objects, first to last, in page coordinates (empty: none);
    // the page's own input draws copies of them.
    std::function<void(plat::PageCanvas&, plat::PDFDisplayBox)> drawPageObjects;
    // The detached contents in the page's place (empty: the page is not
    // detached); a copy, as the objects.
    std::function<void(plat::PageCanvas&, plat::PDFDisplayBox)> drawDetachedContents;
    // The page's annotations when the input was taken, first to last, with
    // the drawings of those that draw themselves (none: the drawing reads the
    // page's annotations itself, as only a drawing on the page's own thread
    // may).
    struct Annotation
    {
        std::shared_ptr<plat::PDFAnnotation> annotation;
        // Empty: the annotation's appearance, drawn by the PDF layer.
        VRL_AnnotationDrawingFunction draw;
    };
    std::optional<std::vector<Annotation>> annotations;
    // The page's label with its variables expanded (empty: none).
    QString label;
    // The page's index in the page list as shown (-1: not listed).
    qint64 pageListIndex = -1;
    // Draw the plain page only (nothing of the program's).
    bool doNotDrawProgramObjects = false;
    // Held while the page's content and annotations are drawn (none: no lock).
    std::recursive_mutex* drawLock = nullptr;

    // ---- the document (all absent without a delegate)
    bool hasDelegate = false;
    bool renderTargetIsExternal = false;
    bool renderAnnotationsOnly = false;
    bool drawPagesMirrored = false;
    std::vector<std::shared_ptr<const VRL_Watermark>> watermarks;
    qint64 pageCount = 0;
    bool framesPages = false;
    QColor pageFrameColor = Qt::black;
    double pageFrameThickness = 1;
    VRL_PageLabelSettings pageLabel;
    // The box the canvas shows, where labels are placed.
    plat::PDFDisplayBox canvasDisplayBox = plat::PDFDisplayBox::Crop;
    VRL_PrinterMarkSettings marks;
};

namespace VRL_PageDrawing {

// The offset that places scaled content in the media box by the alignment.
QPointF proportionateScalingOffsetForBox(
    const VRL_PageDrawingInput& input, const VRL_PageBoxes& boxes, int rotation, plat::PDFDisplayBox box);
// Mirroring and content scaling for the box, in the box's displayed space
// (origin at its corner, y upwards, rotation applied).
QTransform drawingTransformForBox(
    const VRL_PageDrawingInput& input, const VRL_PageBoxes& boxes, int rotation, plat::PDFDisplayBox box);
// Maps page space to the displayed space of the box rectangle (origin at the
// displayed box's lower-left corner, y upwards) for the rotation.
QTransform displaySpaceTransform(const QRectF& box, int rotation);
// Where the page draws its annotations and drawing objects, as a transform of
// its own space (the mirroring and content scaling of drawingTransformForBox
// seen from the page; the identity for most pages).
QTransform pageSpaceDrawingTransform(const plat::PDFPage& page, const VRL_PageDrawingInput& input);
// The same for the page as its document shows it on screen now (its drawing
// objects are not copied).
QTransform pageSpaceDrawingTransform(const VRL_PDFPage& page);
// Whether the page draws its first-loaded media box scaled into the current one.
bool drawsScaledContent(const VRL_PageDrawingInput& input, const VRL_PageBoxes& boxes);

// The box a page is drawn with under the document's settings (none: no
// document): forced while the canvas shows the imposed document, the media
// box for external targets, else the box the canvas shows.
plat::PDFDisplayBox effectiveDisplayBox(const VRL_DocumentDrawingSettings* settings, qint64 forcedDisplayBox);

// What the program's page and its document give one drawing of the page, for
// a file or printer when externalTarget. Called on the thread that changes the
// page (the main thread): it copies the page's drawing objects.
VRL_PageDrawingInput inputForPage(const VRL_PDFPage& page, bool externalTarget);
VRL_PageDrawingInput inputForPage(const VRL_PDFPage& page, const plat::PageCanvas& canvas);

// Whether drawPage() of the input onto a canvas for a file gives nothing but
// the page's own content, whole and untransformed: no watermark, recognised
// text, frame, drawing object, detached or scaled content, label, mark,
// mirroring, annotation. Read from the input alone; false when unsure.
bool drawsOwnContentOnly(const plat::PDFPage& page, const VRL_PageDrawingInput& input);

// The whole drawing of the page onto the canvas (whose user space is the
// page's). box is the box the caller asked for.
void drawPage(plat::PDFPage& page, plat::PageCanvas& canvas, plat::PDFDisplayBox box,
    const VRL_PageDrawingInput& input);

} // namespace VRL_PageDrawing
