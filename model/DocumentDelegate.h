// VRL_DocumentDelegate: the open document object as the page and annotation
// model sees it. The document of one open file (PDFVarnelDocument, in
// document/) is the delegate of the PDF documents it shows; PDF documents
// opened for other purposes (temporary documents, imports being read) have no
// delegate.
//
// The delegate itself is small: it hands out the roles the document plays for
// its pages, each a small interface, and a document without a role answers
// nullptr for it (everything then reads as absent, NO or zero):
// - VRL_UndoHost: the undo manager page and annotation changes register on;
// - VRL_CanvasHost: the canvas that shows the pages (zoom, redisplay, layout,
//   the text box being edited); main thread only;
// - VRL_DrawingSettingsSource: one snapshot of the document's settings for a
//   drawing of its pages (any thread; one lock, no widget touched).
#pragma once

#include "model/DocumentSettings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFTypes.h"

#include <QString>
#include <memory>

namespace plat {
class PDFPage;
class PDFAnnotation;
class UndoManager;
} // namespace plat

class VRL_PageObject;

class VRL_UndoHost
{
public:
    virtual ~VRL_UndoHost() = default;
    // The document framework's undo manager, on which the model changes of
    // the document's pages register their inverse.
    virtual plat::UndoManager* undoManager() const = 0;
};

// The canvas showing the document (absent before the window has loaded and
// after it is gone: hasPreviewCanvas() is then false and the rest do nothing).
class VRL_CanvasHost
{
public:
    virtual ~VRL_CanvasHost() = default;
    virtual bool hasPreviewCanvas() const { return false; }
    // The box the canvas shows pages with.
    virtual plat::PDFDisplayBox canvasDisplayBox() const { return plat::PDFDisplayBox::Media; }
    // The canvas's zoom, view points per page point (1 without a canvas).
    virtual double canvasScaleFactor() const { return 1.0; }
    // Whether the canvas shows the imposed document, and that document's
    // display box (used for pages forcing none).
    virtual bool canvasShowsImposedDocument() const { return false; }
    virtual plat::PDFDisplayBox imposedDisplayBox() const { return plat::PDFDisplayBox::Media; }
    // Lays the canvas's document view out again (after a page box changed).
    virtual void layoutDocumentView() { }
    // Marks the whole canvas for redrawing.
    virtual void setCanvasNeedsDisplay() { }
    // Asks, on the main queue, for a new layout of the canvas; any thread.
    virtual void refreshLayouts() { }
    // The text box being edited in the canvas, or none; ends its editing.
    virtual VRL_PageObject* textBoxBeingEdited() const { return nullptr; }
    virtual void endEditingTextBox(VRL_PageObject&) { }
};

class VRL_DrawingSettingsSource
{
public:
    virtual ~VRL_DrawingSettingsSource() = default;
    // The document's settings for one drawing, copied whole under one lock.
    virtual VRL_DocumentDrawingSettings drawingSettings() const = 0;
    // The page's position in the page list as the list shows it (-1 when the
    // list does not hold it), from state the main thread keeps current.
    virtual qint64 pageListIndexOfPage(const plat::PDFPage*) const { return -1; }
};

class VRL_DocumentDelegate : public plat::PDFDocumentDelegate
{
public:
    ~VRL_DocumentDelegate() override = default;

    // The roles the document plays, or nullptr for one it does not.
    virtual VRL_UndoHost* undoHost() const { return nullptr; }
    virtual VRL_CanvasHost* canvasHost() const { return nullptr; }
    virtual const VRL_DrawingSettingsSource* drawingSettingsSource() const { return nullptr; }

    // Called on the find's background thread for each match of a find in
    // note texts.
    virtual void didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>&) { }
};

// The program's delegate of a PDF document, of a page's document or of an
// annotation's page's document; nullptr when there is none.
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFDocument* document);
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFPage* page);
VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFAnnotation* annotation);

// The roles of the document that owns the object, or nullptr.
VRL_CanvasHost* VRL_canvasHost(const plat::PDFPage* page);
VRL_CanvasHost* VRL_canvasHost(const plat::PDFAnnotation* annotation);
const VRL_DrawingSettingsSource* VRL_drawingSettingsSource(const plat::PDFPage* page);

// The undo manager of the document that owns the object, or nullptr.
plat::UndoManager* VRL_undoManager(const plat::PDFDocument* document);
plat::UndoManager* VRL_undoManager(const plat::PDFPage* page);
plat::UndoManager* VRL_undoManager(const plat::PDFAnnotation* annotation);
