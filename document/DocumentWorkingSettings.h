// The working values a document keeps while it is open, beside the drawing
// settings it copies from the user defaults: the creation-tool state, what
// the canvas shows, the print and export choices and the booklet record.
// Read and written on the main thread; nothing here goes back to the
// defaults.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>

namespace plat {
class UserDefaults;
}

// The choices of the booklet imposition dialog for one document, copied whole.
struct VRLCommonImpositionDefaults
{
    QSizeF sheetSize { 0, 0 }; // zero: the printer's paper
    QSizeF slotSize { 0, 0 }; // kept, never read
    QRectF margins;
    QSizeF gutters { 0, 0 };
    quint32 numberOfSheetsPerSignature = 0;
    qint32 proofingMarkFlags = 0; // 1 registration, 2 bleed, 4 trim, 8 colour bar, 16 grey bar
    qint64 slotSizeMode = 4;
    double paperThickness = 0;
    bool operator==(const VRLCommonImpositionDefaults&) const = default;
};

struct VRL_DocumentWorkingSettings
{
    // ---- creation tools; -1 is none
    int currentActionType = -1;
    bool currentActionTypeSticky = false;
    qint64 activeAnnotationType = -1;
    qint64 selectedShapeActionType = 19; // rectangle shape
    qint64 selectedTextBoxActionType = 18; // text box shape
    qint64 selectedNoteActionType = 0;
    qint64 selectedLinkActionType = 0;
    qint64 currentButtonAnnotationType = 0; // 0 push button, 1 radio button, 2 check box
    qint64 settingFillColor = 0; // the colour panel sets the fill (1) or the stroke (0)
    bool trackAnnotationChanges = false;

    // ---- what the canvas shows
    quint64 onScreenDisplayBoxes = 0; // bits 1, 2, 4, 8: crop, bleed, trim, art box outlined
    bool showAnnotationOrder = false;
    bool showMeasurements = false;
    double measurementScaleLHS = 0;
    double measurementScaleRHS = 0;

    // ---- print and export choices (start values set when the window loads)
    double printedPageScaling = 0;
    bool autoRotatePrintOut = false;
    quint64 exportBitmapDPIValue = 0;
    bool exportBitmapTransparentBackground = false;
    quint64 imageType = 0;
    quint64 exportValue = 0;
    quint64 exportFirstPageNumberValue = 0;
    bool usePageSourceNameForSaving = false;
    quint64 interleaveOptionValue = 0;
    qint64 textExportFormat = 0;
    qint64 textExportSelectionQualifier = 0;

    VRLCommonImpositionDefaults commonImpositionTemplateDefaults;

    // ---- the printing sheet of impositions: the stored size counts only
    // while sheetSizeFixed is on (else the print settings' paper); the
    // margins of the odd and even sheet sides are insets (x left, y bottom,
    // width right, height top).
    QSizeF sheetSize { 0, 0 };
    bool sheetSizeFixed = false;
    QRectF sheetMarginsOdd;
    QRectF sheetMarginsEven;

    // The start values of the window: print scaling 1 with automatic
    // rotation, bitmaps at 72 dpi, exploded files numbered from 1, and from
    // the defaults the text export choices ("TextExportFormat",
    // "TextExportSelectionQualifier") and the drawing scale
    // ("VRL_MeasurementsScaleLHS", "VRL_MeasurementsScaleRHS").
    void loadWindowStartValues(const plat::UserDefaults& defaults);
};
