// What a page of the program reads for one drawing, taken from the page and
// its document on the thread that changes them.
#include "model/DocumentDelegate.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/PageDrawing.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PageUpright.h"

#include <vector>

plat::PDFDisplayBox VRL_PageDrawing::effectiveDisplayBox(
    const VRL_DocumentDrawingSettings* s, qint64 forcedDisplayBox)
{
    if (!s)
        return plat::PDFDisplayBox::Media;
    if (s->canvasShowsImposedDocument) {
        if (forcedDisplayBox >= 0 && forcedDisplayBox <= 4)
            return static_cast<plat::PDFDisplayBox>(forcedDisplayBox);
        if (forcedDisplayBox < 0)
            return s->imposedDisplayBox;
        return plat::PDFDisplayBox::Media;
    }
    if (s->rendering.renderTargetIsExternal)
        return plat::PDFDisplayBox::Media;
    return s->canvasDisplayBox;
}

VRL_PageDrawingInput VRL_PageDrawing::inputForPage(const VRL_PDFPage& page, const plat::PageCanvas& canvas)
{
    VRL_PageDrawingInput in = inputForPage(page, canvas.renderTargetIsExternal());
    if (canvas.renderTargetIsExternal() && plat::drawingReplacesDocumentPages()) {
        // The drawing becomes the page's content in place of the page: what
        // the document draws over every page stays the document's to draw
        // (it would be drawn twice), and its settings stay as the user set them.
        in.watermarks.clear();
        in.pageLabel.mode = 0;
        in.marks.drawsBleedMarks = false;
        in.marks.drawsTrimMarks = false;
        in.marks.drawsRegistrationMarks = false;
        in.marks.drawsColorsBar = false;
        in.marks.drawsGraysBar = false;
        in.drawPagesMirrored = false;
        in.framesPages = false;
    }
    return in;
}

namespace {

// The page's own drawing settings and the box it is drawn with.
void readPageGeometry(VRL_PageDrawingInput& in, const VRL_PDFPage& page, const VRL_DocumentDrawingSettings* s,
    bool externalTarget)
{
    const qint64 forced = page.forcedDisplayBox();
    in.effectiveDisplayBox = VRL_PageDrawing::effectiveDisplayBox(s, forced);
    // A file or a printer gets the media box unless the page forces a box.
    if (externalTarget && forced < 0 && !(s && s->canvasShowsImposedDocument))
        in.effectiveDisplayBox = plat::PDFDisplayBox::Media;
    in.scalesToCurrentMediaBox = page.scalesToCurrentMediaBox();
    in.originalMediaBox = page.originalMediaBox();
    in.scale = page.scale();
    in.proportionateScalingAlignment = int(page.proportionateScalingAlignment());
    if (s) {
        in.hasDelegate = true;
        in.drawPagesMirrored = s->rendering.drawPagesMirrored;
    }
}

} // namespace

QTransform VRL_PageDrawing::pageSpaceDrawingTransform(const VRL_PDFPage& page)
{
    const VRL_DrawingSettingsSource* source = VRL_drawingSettingsSource(&page);
    std::optional<VRL_DocumentDrawingSettings> settings;
    if (source)
        settings = source->drawingSettings();
    VRL_PageDrawingInput in;
    readPageGeometry(in, page, settings ? &*settings : nullptr, false);
    return pageSpaceDrawingTransform(page, in);
}

VRL_PageDrawingInput VRL_PageDrawing::inputForPage(const VRL_PDFPage& page, bool externalTarget)
{
    VRL_PageDrawingInput in;
    if (const VRL_PDFDocument* document = page.varnelDocument())
        in.doNotDrawProgramObjects = document->doNotDrawQuillmarkObjects();
    const VRL_DrawingSettingsSource* source = VRL_drawingSettingsSource(&page);
    std::optional<VRL_DocumentDrawingSettings> settings;
    if (source)
        settings = source->drawingSettings();
    const VRL_DocumentDrawingSettings* s = settings ? &*settings : nullptr;

    readPageGeometry(in, page, s, externalTarget);
    const quint64 index = page.rawIndexInDocument();
    in.rawIndexInDocument = index >= quint64(plat::PDFNotFound) ? plat::PDFNotFound : qint64(index);
    in.hideOriginalPage = page.hideOriginalPage();
    in.renderOCRText = page.renderOCRText();
    in.finalizingOCR = page.finalizingOCR();
    if (in.renderOCRText)
        if (const auto ocr = page.ocrPageInfo())
            in.recognizedText = std::make_shared<const VRL_OCRTextDrawing>(VRL_OCRTextDrawing::of(*ocr));
    in.drawLock = &page.drawLock();

    // Copies of the drawing objects: the drawing thread draws these while the
    // main thread goes on changing the originals.
    std::vector<std::shared_ptr<VRL_PageObject>> objects;
    for (const auto& object : page.pageObjects())
        if (object)
            if (auto copy = object->silentDrawingCopy())
                objects.push_back(std::move(copy));
    if (!objects.empty())
        in.drawPageObjects = [objects = std::move(objects)](plat::PageCanvas& c, plat::PDFDisplayBox box) {
            for (const auto& object : objects)
                object->drawWithBox(c, box);
        };
    // The annotations, and copies of the drawings of those that draw
    // themselves from fields of their own.
    std::vector<VRL_PageDrawingInput::Annotation> annotations;
    for (auto& annotation : page.annotations()) {
        VRL_AnnotationDrawingFunction draw;
        if (const auto* own = dynamic_cast<const VRL_SelfDrawnAnnotation*>(annotation.get()))
            draw = own->captureDrawing();
        annotations.push_back({ std::move(annotation), std::move(draw) });
    }
    in.annotations = std::move(annotations);
    if (auto detached = page.detachedContents())
        if (auto copy = detached->silentDrawingCopy())
            in.drawDetachedContents
                = [copy](plat::PageCanvas& c, plat::PDFDisplayBox box) { copy->drawWithBox(c, box); };
    in.label = page.listedLabel();
    if (const plat::PDFDocument* document = page.document())
        in.pageCount = document->pageCount();
    if (!s)
        return in;

    in.renderTargetIsExternal = s->rendering.renderTargetIsExternal;
    in.renderAnnotationsOnly = s->rendering.renderAnnotationsOnly;
    in.watermarks = s->watermarks;
    in.framesPages = s->imposedPageFrame.framesPages;
    in.pageFrameColor = s->imposedPageFrame.color;
    in.pageFrameThickness = s->imposedPageFrame.thickness;
    in.canvasDisplayBox = s->canvasDisplayBox;
    in.pageListIndex = source->pageListIndexOfPage(&page);
    in.pageLabel = s->pageLabel;
    in.marks = s->marks;
    in.marks.drawnRegistrationMarks &= 0xFFF;
    return in;
}
