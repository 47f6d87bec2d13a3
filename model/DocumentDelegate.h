// VRL_DocumentDelegate: the open document object as the page and annotation
// model sees it. The document of one open file (PDFVarnelDocument, in
// document/) is the delegate of the PDF documents it shows and implements this
// interface; PDF documents opened for other purposes (temporary documents,
// imports being read) have no delegate, and everything below then reads as
// absent, NO or zero: the defaults here are exactly those answers.
//
// The getters may be called from drawing threads (saving, OCR); an
// implementation answers them from plain state without touching widgets.
#pragma once

#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace plat {
class PDFPage;
class PDFAnnotation;
class UndoManager;
} // namespace plat

class VRL_PDFDocument;
class VRL_PDFPage;
class VRL_PageObject;
class VRL_Watermark;

class VRL_DocumentDelegate : public plat::PDFDocumentDelegate
{
public:
    ~VRL_DocumentDelegate() override = default;

    // ---- identity and history
    // The document framework's undo manager, on which the model changes of
    // the document's pages register their inverse.
    virtual plat::UndoManager* undoManager() const { return nullptr; }
    // A UUID string given when the document is made; never changes.
    virtual QString sessionID() const { return {}; }
    // The document's own PDF document.
    virtual std::shared_ptr<VRL_PDFDocument> sourcePDFDocument() const { return nullptr; }

    // ---- rendering switches
    // YES while pages are drawn for a target outside the canvas (saving,
    // exporting, printing).
    virtual bool renderTargetIsExternal() const { return false; }
    // Print option: annotations and the program's content without the page
    // content; consulted only while renderTargetIsExternal().
    virtual bool renderAnnotationsOnly() const { return false; }
    virtual bool drawPagesMirrored() const { return false; }
    // The paper colour text boxes are laid on, when the document has one.
    virtual std::optional<QColor> paperColor() const { return std::nullopt; }
    // The document's watermarks in their order.
    virtual QList<std::shared_ptr<VRL_Watermark>> watermarks() const { return {}; }

    // ---- canvas (absent before the window has loaded and after it is gone)
    virtual bool hasPreviewCanvas() const { return false; }
    // The box the canvas shows pages with (0 media .. 4 art).
    virtual plat::PDFDisplayBox canvasDisplayBox() const { return plat::PDFDisplayBox::Media; }
    // The canvas's zoom, view points per page point (1 without a canvas).
    virtual double canvasScaleFactor() const { return 1.0; }
    // Lays the canvas's document view out again (after a page box changed).
    virtual void layoutDocumentView() { }
    // Marks the whole canvas for redrawing.
    virtual void setCanvasNeedsDisplay() { }
    // Asks, on the main queue, for a new layout of the canvas.
    virtual void refreshLayouts() { }
    // The text box being edited in the canvas, or none; ends its editing.
    virtual VRL_PageObject* textBoxBeingEdited() const { return nullptr; }
    virtual void endEditingTextBox(VRL_PageObject&) { }

    // ---- imposition (while the canvas shows the imposed document)
    // Whether the canvas shows the imposed document.
    virtual bool canvasShowsImposedDocument() const { return false; }
    // The imposed document's display box (used for pages forcing none).
    virtual plat::PDFDisplayBox imposedDisplayBox() const { return plat::PDFDisplayBox::Media; }
    // The imposition template's page frame.
    virtual bool imposedFramesPages() const { return false; }
    virtual QColor imposedPageFrameColor() const { return QColor(Qt::black); }
    virtual double imposedPageFrameThickness() const { return 0.0; }

    // ---- page labels drawn on pages
    // The page's position in the page list as the list shows it (-1 when the
    // list does not hold it). Answered from state the main thread keeps
    // current, without a search per call.
    virtual qint64 pageListIndexOfPage(const plat::PDFPage*) const { return -1; }
    // 0 none, 1 at top, 2 at bottom.
    virtual qint64 pageLabelMode() const { return 0; }
    // 0 left, 1 right, 2 centre.
    virtual quint64 pageLabelOddPagesJustification() const { return 0; }
    virtual quint64 pageLabelEvenPagesJustification() const { return 0; }
    virtual double pageLabelHorizontalMargin() const { return 0.0; }
    virtual double pageLabelVerticalMargin() const { return 0.0; }
    virtual double pageLabelFontSize() const { return 0.0; }
    virtual double pageLabelOpacity() const { return 0.0; }
    virtual QString pageLabelFontName() const { return {}; }

    // ---- printer's marks
    virtual bool drawsBleedMarks() const { return false; }
    virtual bool drawsTrimMarks() const { return false; }
    virtual bool drawsRegistrationMarks() const { return false; }
    virtual bool drawsColorsBar() const { return false; }
    virtual bool drawsGraysBar() const { return false; }
    virtual bool drawsCenterBleedMarks() const { return false; }
    virtual bool drawsCenterTrimMarks() const { return false; }
    virtual bool fillsRegistrationMarksInnerCircle() const { return false; }
    virtual double bleedMarkHorizontalGap() const { return 0.0; }
    virtual double bleedMarkVerticalGap() const { return 0.0; }
    virtual double bleedMarkHorizontalLength() const { return 0.0; }
    virtual double bleedMarkVerticalLength() const { return 0.0; }
    virtual double bleedMarkHorizontalInset() const { return 0.0; }
    virtual double bleedMarkVerticalInset() const { return 0.0; }
    virtual double trimMarkHorizontalGap() const { return 0.0; }
    virtual double trimMarkVerticalGap() const { return 0.0; }
    virtual double trimMarkHorizontalLength() const { return 0.0; }
    virtual double trimMarkVerticalLength() const { return 0.0; }
    virtual double trimMarkHorizontalInset() const { return 0.0; }
    virtual double trimMarkVerticalInset() const { return 0.0; }
    virtual double registrationMarkCrosshairLength() const { return 0.0; }
    virtual double registrationMarkInnerCircleDiameter() const { return 0.0; }
    virtual double registrationMarkOuterCircleDiameter() const { return 0.0; }
    virtual double registrationMarkTrimMarkGap() const { return 0.0; }
    virtual double registrationMarkPageGap() const { return 0.0; }
    // Which of the twelve registration-mark positions are drawn, one bit each:
    // 0 top-left, 1 top-centre, 2 top-right, 3 right-top, 4 right-centre,
    // 5 right-bottom, 6 bottom-right, 7 bottom-centre, 8 bottom-left,
    // 9 left-bottom, 10 left-centre, 11 left-top.
    virtual quint64 drawnRegistrationMarks() const { return 0; }
    virtual double tintBarSquareSize() const { return 0.0; }
    virtual double tintBarMarkGap() const { return 0.0; }
    virtual double tintBarPageGap() const { return 0.0; }
    virtual QColor bleedMarkColor() const { return {}; }
    virtual QColor trimMarkColor() const { return {}; }
    virtual QColor registrationMarkColor() const { return {}; }
    virtual QList<QColor> colorBarColors() const { return {}; }
    virtual QList<QColor> grayBarColors() const { return {}; }
    // The line width of every mark ("FinishingMarksLineWidth", read at every call).
    virtual double finishingMarksLineWidth() const { return 0.0; }

    // ---- finding in annotations
    // Called on the find's background thread for each match of a find in
    // note texts.
    virtual void didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>&) { }
};

// The program's delegate of a PDF document, of a page's document or of an
// annotation's page's document; nullptr when there is none.
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFDocument* document);
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFPage* page);
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFAnnotation* annotation);

// The undo manager of the document that owns the object, or nullptr.
plat::UndoManager* VRL_undoManager(const plat::PDFDocument* document);
plat::UndoManager* VRL_undoManager(const plat::PDFPage* page);
plat::UndoManager* VRL_undoManager(const plat::PDFAnnotation* annotation);
