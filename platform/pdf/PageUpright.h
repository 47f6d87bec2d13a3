// Upright copies of rotated pages, and the drawing of pages that replace the
// document's own.
#pragma once

#include <QTransform>
#include <memory>

namespace plat {

class PDFPage;
class PDFPageDrawingState;

// A new page (through the factory, in no document) that shows the page as
// it is displayed, upright: content, boxes and annotations turned by the
// page's rotation, which becomes 0. What PDFPage::draw() adds to the page's
// own content (the program's drawing) becomes part of the new page's
// content, drawn while drawingReplacesDocumentPages() is true. Throws
// PDFError.
std::shared_ptr<PDFPage> uprightCopyOfPage(const PDFPage& page);
// An upright copy that shows the page as it looks on screen or in a file:
// everything PDFPage::draw() adds, what the document draws over every page
// included (drawingReplacesDocumentPages() stays false), drawn from a state
// captured on the thread that changes the page (captureDrawingState(true);
// nullptr draws as draw() does). For copies that become pages of their own
// beside the page (split halves, tiles). Throws PDFError.
std::shared_ptr<PDFPage> uprightCopyOfPageAsShown(const PDFPage& page, const PDFPageDrawingState* state);
// Maps the page's user space to that of its upright copy (whose media box
// has its origin at 0,0).
QTransform uprightTransformOfPage(const PDFPage& page);

// True on a thread while it draws pages into a copy that will replace the
// document's own pages (an upright copy, a file read back in the
// document's place): what a document draws over every page by itself,
// rather than what belongs to the page, is then left out, since the
// document goes on drawing it.
bool drawingReplacesDocumentPages();

// Makes drawingReplacesDocumentPages() true on this thread for its lifetime.
class ReplacingPagesScope
{
public:
    ReplacingPagesScope();
    ~ReplacingPagesScope();
    ReplacingPagesScope(const ReplacingPagesScope&) = delete;
    ReplacingPagesScope& operator=(const ReplacingPagesScope&) = delete;

private:
    bool m_previous;
};

} // namespace plat
