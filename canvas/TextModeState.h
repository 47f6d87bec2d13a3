// The canvas's text-mode state: the press being counted as a single, double
// or triple click, the rubber band of a text selection, and the recognised
// text being selected, moved and resized.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

namespace plat {
struct AttributedString;
}

class VRL_OCRPageElement;

struct VRL_TextModeState
{
    // ---- clicks: the count of the press being handled (1 single, 2 double,
    // 3 triple), and when and where the last press was.
    int clickCount = 0;
    QElapsedTimer lastPress;
    QPointF lastPressPoint; // view

    // ---- text selection with links deactivated
    // The rectangle a rubber-band selection spans (view); only what is redrawn.
    QRectF selectedRect;
    // Whether the press lay in the text selection (a drag then drags the text out).
    bool mouseDownInCurrentSelection = false;

    // ---- recognised text
    // The elements clicks selected, the most recent last (the selection flag
    // itself lives in the elements).
    QList<std::shared_ptr<VRL_OCRPageElement>> selectedOCRElements;
    // A move or resize drag of the selected elements is under way (its undo
    // group is open until the mouse goes up).
    bool draggingOCRObjects = false;
    std::shared_ptr<VRL_OCRPageElement> draggedOCRElement;
    int draggedRectElement = 0; // VRLOCRElementEdge
    // The bounds of the selected elements when the drag began (the page's order).
    QList<QRectF> selectedObjectsOldBounds;
    // Where the correction text pane takes the page's recognised text.
    std::function<void(const plat::AttributedString&)> assistantOCRTextSink;
};
