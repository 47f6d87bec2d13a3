// The document's text automation commands (Tools > Outline and Link
// Automation): each opens its sheet, which becomes the document's editor
// until the next one replaces it.
#pragma once

class PDFVarnelDocument;

// Registers the commands with the document once (later calls do nothing).
void VRL_attachTextAutomationCommands(PDFVarnelDocument* document);
