// What the document commands share: installing a command object into every
// document the program opens, and finding a document's loaded window.
#pragma once

#include <functional>

class DocumentWindowController;
class PDFVarnelDocument;

namespace VRL_DocumentTargets {

// Calls install for every open document and for each one opened later.
void installIntoEveryDocument(std::function<void(PDFVarnelDocument*)> install);
// The document's loaded document window, else null.
DocumentWindowController* windowControllerOf(const PDFVarnelDocument& document);

} // namespace VRL_DocumentTargets
