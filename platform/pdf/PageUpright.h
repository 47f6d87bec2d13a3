// Upright copies of rotated pages, and the drawing of pages that replace the
// document's own.
#pragma once

#include <QTransform>
#include <memory>
#include <vector>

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
// count such copies (at least one) made at once, held by one document and
// sharing what they have in common (see PDFPage::copies()): the page is
// drawn once for all of them. Throws PDFError.
std::vector<std::shared_ptr<PDFPage>> uprightCopiesOfPageAsShown(
    const PDFPage& page, const PDFPageDrawingState* state, int count);
// While it lives, the upright copies made on this thread of pages of one
// document and one rotation are held by one document and share what they
// take from the source (fonts, images, resources, content streams): copies
// that then come into one document bring one copy of each, not one per
// page. For one run of copies, while the source documents do not change.
//
// InSourceDocument, for copies that are to take their page's place in the
// page's own document (split halves, tiles): several copies of a page that
// draws its own content alone and has no annotations are made in that
// document itself, in no page list, sharing the page's content and
// resources as they are; inserted there, they are not copied again. The
// objects of copies never inserted go when the document is written. Other
// copies are made apart, as without it.
class SharedUprightCopies
{
public:
    enum class Placement { Apart, InSourceDocument };
    explicit SharedUprightCopies(Placement placement = Placement::Apart);
    ~SharedUprightCopies();
    SharedUprightCopies(const SharedUprightCopies&) = delete;
    SharedUprightCopies& operator=(const SharedUprightCopies&) = delete;
    struct Holdings;

private:
    std::unique_ptr<Holdings> m_holdings;
    Holdings* m_previous;
};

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
