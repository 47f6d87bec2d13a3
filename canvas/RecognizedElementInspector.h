// What the canvas opens when recognised text is double-clicked: the
// correction popover's content, made by the recognition library (installed
// by the program's main routine). The content applies its text through
// VRL_PDFView::elementInspectorChangeTextOfElement and closes with
// VRL_PDFView::closePopover. Without a factory the canvas shows a plain
// line edit.
#pragma once

#include <functional>
#include <memory>

class QWidget;
class VRL_OCRPageElement;
class VRL_PDFView;

namespace VRL_RecognizedElementInspector {

using Factory = std::function<QWidget*(VRL_PDFView&, const std::shared_ptr<VRL_OCRPageElement>&)>;
void setFactory(Factory factory);
const Factory& factory();

} // namespace VRL_RecognizedElementInspector
