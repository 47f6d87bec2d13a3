// What a page of the program reads for one drawing, gathered from the page and
// its document's delegate on the drawing thread.
#include "model/DocumentDelegate.h"
#include "model/OcrModel.h"
#include "model/PageDrawing.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"

#include "platform/pdf/PDFDocument.h"

VRL_PageDrawingInput VRL_PageDrawing::inputForPage(VRL_PDFPage& page, const plat::PageCanvas& canvas)
{
    VRL_PageDrawingInput in;
    if (const VRL_PDFDocument* document = page.varnelDocument())
        in.doNotDrawProgramObjects = document->doNotDrawQuillmarkObjects();
    VRL_DocumentDelegate* d = page.documentDelegate();
    in.effectiveDisplayBox = page.effectiveDisplayBox();
    // A file or a printer gets the media box unless the page forces a box.
    if (canvas.renderTargetIsExternal() && page.forcedDisplayBox() < 0
        && !(d && d->canvasShowsImposedDocument()))
        in.effectiveDisplayBox = plat::PDFDisplayBox::Media;
    in.scalesToCurrentMediaBox = page.scalesToCurrentMediaBox();
    in.originalMediaBox = page.originalMediaBox();
    in.scale = page.scale();
    in.proportionateScalingAlignment = int(page.proportionateScalingAlignment());
    const quint64 index = page.rawIndexInDocument();
    in.rawIndexInDocument = index >= quint64(plat::PDFNotFound) ? plat::PDFNotFound : qint64(index);
    in.hideOriginalPage = page.hideOriginalPage();
    in.renderOCRText = page.renderOCRText();
    in.finalizingOCR = page.finalizingOCR();
    in.ocrPageInfo = page.ocrPageInfo();
    in.drawLock = &page.drawLock();
    const auto objects = page.pageObjects();
    if (!objects.isEmpty())
        in.drawPageObjects = [objects](plat::PageCanvas& c, plat::PDFDisplayBox box) {
            for (const auto& object : objects)
                if (object)
                    object->drawWithBox(c, box);
        };
    if (auto detached = page.detachedContents())
        in.drawDetachedContents
            = [detached](plat::PageCanvas& c, plat::PDFDisplayBox box) { detached->drawWithBox(c, box); };
    in.label = page.label();
    if (const plat::PDFDocument* document = page.document())
        in.pageCount = document->pageCount();
    if (!d)
        return in;

    in.hasDelegate = true;
    in.renderTargetIsExternal = d->renderTargetIsExternal();
    in.renderAnnotationsOnly = d->renderAnnotationsOnly();
    in.drawPagesMirrored = d->drawPagesMirrored();
    for (const auto& w : d->watermarks())
        in.watermarks.push_back(w);
    in.framesPages = d->imposedFramesPages();
    in.pageFrameColor = d->imposedPageFrameColor();
    in.pageFrameThickness = d->imposedPageFrameThickness();
    in.canvasDisplayBox = d->canvasDisplayBox();
    in.pageListIndex = d->pageListIndexOfPage(&page);

    VRL_PageLabelSettings& l = in.pageLabel;
    l.mode = int(d->pageLabelMode());
    l.oddPagesJustification = unsigned(d->pageLabelOddPagesJustification());
    l.evenPagesJustification = unsigned(d->pageLabelEvenPagesJustification());
    l.horizontalMargin = d->pageLabelHorizontalMargin();
    l.verticalMargin = d->pageLabelVerticalMargin();
    l.fontName = d->pageLabelFontName();
    l.fontSize = d->pageLabelFontSize();
    l.opacity = d->pageLabelOpacity();

    VRL_PrinterMarkSettings& m = in.marks;
    m.drawsBleedMarks = d->drawsBleedMarks();
    m.drawsTrimMarks = d->drawsTrimMarks();
    m.drawsRegistrationMarks = d->drawsRegistrationMarks();
    m.drawsColorsBar = d->drawsColorsBar();
    m.drawsGraysBar = d->drawsGraysBar();
    if (!(m.drawsBleedMarks || m.drawsTrimMarks || m.drawsRegistrationMarks || m.drawsColorsBar
            || m.drawsGraysBar))
        return in;
    m.finishingMarksLineWidth = d->finishingMarksLineWidth();
    m.bleedMarkHorizontalGap = d->bleedMarkHorizontalGap();
    m.bleedMarkHorizontalLength = d->bleedMarkHorizontalLength();
    m.bleedMarkVerticalLength = d->bleedMarkVerticalLength();
    m.bleedMarkColor = d->bleedMarkColor();
    m.drawsCenterBleedMarks = d->drawsCenterBleedMarks();
    m.trimMarkHorizontalGap = d->trimMarkHorizontalGap();
    m.trimMarkHorizontalLength = d->trimMarkHorizontalLength();
    m.trimMarkVerticalLength = d->trimMarkVerticalLength();
    m.trimMarkColor = d->trimMarkColor();
    m.drawsCenterTrimMarks = d->drawsCenterTrimMarks();
    m.trimMarkHorizontalInset = d->trimMarkHorizontalInset();
    m.trimMarkVerticalInset = d->trimMarkVerticalInset();
    m.registrationMarkCrosshairLength = d->registrationMarkCrosshairLength();
    m.registrationMarkInnerCircleDiameter = d->registrationMarkInnerCircleDiameter();
    m.registrationMarkOuterCircleDiameter = d->registrationMarkOuterCircleDiameter();
    m.registrationMarkTrimMarkGap = d->registrationMarkTrimMarkGap();
    m.fillsRegistrationMarksInnerCircle = d->fillsRegistrationMarksInnerCircle();
    m.registrationMarkColor = d->registrationMarkColor();
    m.drawnRegistrationMarks = unsigned(d->drawnRegistrationMarks() & 0xFFF);
    m.colorBarColors = d->colorBarColors();
    m.grayBarColors = d->grayBarColors();
    m.tintBarSquareSize = d->tintBarSquareSize();
    m.tintBarMarkGap = d->tintBarMarkGap();
    m.tintBarPageGap = d->tintBarPageGap();
    return in;
}
