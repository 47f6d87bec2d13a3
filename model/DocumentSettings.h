// The settings an open document keeps for its pages, each group as one value
// (printer's marks and bars, page labels, grid, rendering switches,
// watermarks), and the snapshot of them that one drawing of a page reads.
//
// The document owns the values; a drawing gets a copy taken on the main
// thread, so drawing threads never read what the main thread is changing.
#pragma once

#include "model/PageLabelDrawing.h"
#include "model/PageMarks.h"
#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

class VRL_Watermark;

// The canvas grid.
struct VRL_GridSettings
{
    bool showGrid = false;
    bool gridOnTop = false;
    bool snapToGrid = false;
    QPointF offset;
    QSizeF size;
    qulonglong stepsHorizontal = 0;
    qulonglong stepsVertical = 0;
    QColor stepColor;
    QColor sizeColor;

    bool operator==(const VRL_GridSettings&) const = default;
};

// How pages are drawn beyond their settings.
struct VRL_RenderingSwitches
{
    // Pages are drawn for a target outside the canvas (saving, exporting,
    // printing).
    bool renderTargetIsExternal = false;
    // Print option: annotations and the program's content without the page
    // content; applies only while renderTargetIsExternal.
    bool renderAnnotationsOnly = false;
    bool drawPagesMirrored = false;
    // The paper colour text boxes are laid on, when the document has one.
    std::optional<QColor> paperColor;

    bool operator==(const VRL_RenderingSwitches&) const = default;
};

// The frame the imposition template draws around each page.
struct VRL_PageFrameSettings
{
    bool framesPages = false;
    QColor color = Qt::black;
    double thickness = 1;

    bool operator==(const VRL_PageFrameSettings&) const = default;
};

// The document's watermarks in their order. A drawing holds copies that
// nothing changes.
using VRL_WatermarkList = std::vector<std::shared_ptr<const VRL_Watermark>>;

// Everything of the document one drawing of its pages reads, as one value.
// Without a document (a PDF opened for another purpose) a drawing uses none.
struct VRL_DocumentDrawingSettings
{
    VRL_RenderingSwitches rendering;
    VRL_PrinterMarkSettings marks;
    VRL_PageLabelSettings pageLabel;
    VRL_WatermarkList watermarks;
    // What the canvas shows: the box pages are shown with (labels are placed
    // in it) and whether it shows the imposed document, whose display box
    // and page frame then apply.
    plat::PDFDisplayBox canvasDisplayBox = plat::PDFDisplayBox::Crop;
    bool canvasShowsImposedDocument = false;
    plat::PDFDisplayBox imposedDisplayBox = plat::PDFDisplayBox::Media;
    VRL_PageFrameSettings imposedPageFrame;
};
