// Finding a document's window and its canvas from the document, for the
// panels, sheets and commands that act on what the window shows.
#pragma once

class DocumentWindowController;
class PDFVarnelDocument;
class VRL_PDFView;

namespace plat {
class Document;
}

// The document's document window whose window is loaded, else null.
DocumentWindowController* VRL_loadedDocumentWindow(const plat::Document* document);
// The canvas of that window, else null.
VRL_PDFView* VRL_documentCanvas(const PDFVarnelDocument* document);
