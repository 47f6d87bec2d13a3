// How an annotation reaches the document that owns it: the annotation's page,
// that page's PDF document, and the document's delegate (the open document
// object). Annotations on no page, or in a PDF document without a delegate,
// have no owner: no undo manager, no canvas, nothing to mark as changed.
#pragma once

#include <memory>

namespace plat {
class PDFAnnotation;
class PDFDocument;
class PDFPage;
class UndoManager;
} // namespace plat

// The undo manager of the document that owns the annotation, or null.
plat::UndoManager* VRL_undoManagerForAnnotation(const plat::PDFAnnotation& annotation);
plat::UndoManager* VRL_undoManagerForDocument(const plat::PDFDocument* document);

// The zoom of the owning document's canvas, or 0 when there is none.
double VRL_canvasScaleFactorForAnnotation(const plat::PDFAnnotation& annotation);
double VRL_canvasScaleFactorForPage(const plat::PDFPage* page);

// Marks the owning PDF document as changed (a no-op without one).
void VRL_markDocumentDirtyForAnnotation(const plat::PDFAnnotation& annotation);

// Asks the owning document to lay its canvas out again (later, on the main
// queue); a no-op without one.
void VRL_refreshLayoutsForAnnotation(const plat::PDFAnnotation& annotation);

// A scale that can divide a margin: the canvas scale, or 1 when it is zero,
// negative or not finite (no canvas).
double VRL_usableScale(double scale);
