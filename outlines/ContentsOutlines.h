// Outlines and links made from a document's contents pages: the lines inside
// source rectangles are read as contents lines, joined into entries, placed
// in a tree by indentation, numbering or flat, and inserted as outlines (or
// turned into links on the contents page). Also outlines made from the link
// annotations of a contents page.
//
// Each job reads the pages on a worker and changes the document on the main
// thread, in one undo step; it shows its progress in the document's ribbon
// and stops between pages when the user presses Cancel.
#pragma once

#include "outlines/ContentsLine.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class PDFVarnelDocument;
class VRL_PDFPage;
using VRL_PageList = std::vector<std::shared_ptr<VRL_PDFPage>>;
namespace plat {
class PDFAnnotation;
}

// What a generation run is given (and what the document keeps for the next).
struct VRL_OutlineGenerationRequest
{
    enum Job { OutlinesFromContents = 0, LinkContentsLines = 1, OutlinesFromLinks = 2, LinkIndexPages = 3 };
    int job = OutlinesFromContents;
    qint64 startIndex = 0;
    qint64 endIndex = 0;
    QList<QRectF> sourceRects;
    double evenPageOffset = 0;
    int indentationStyle = VRL_IndentVisual;
    VRL_SpecialTerms specialTerms;
    int pageIndexLocation = VRL_PageIndexAtLineEnd;
    bool guessTargetPoints = false;
    double linkHeightInset = 0;
    bool keepLinePiecesApart = false; // the Alt key held when the run starts

    static VRL_OutlineGenerationRequest ofDocument(const PDFVarnelDocument& document);
    void storeIn(PDFVarnelDocument& document) const;
};

// The x of a destination that names no x (and the largest single float).
constexpr double VRL_UnspecifiedCoordinate = double(std::numeric_limits<float>::max());

// One outline to make: its label and target, and the record it goes under
// (-1: the root).
struct VRL_OutlineRecord
{
    QString label;
    qint64 pageIndex = -1; // -1: no destination
    QPointF point;
    int parent = -1;
    std::shared_ptr<plat::PDFAnnotation> link; // outlines from links: the destination's source
};

// A link to add over a contents entry.
struct VRL_ContentsLink
{
    qint64 sourcePage = -1;
    QRectF bounds;
    qint64 targetPage = -1;
    QPointF point;
};

// One line read from a page: its text, where it stands, and which characters
// of the page's text make it (the pieces of a joined line are joined by one
// space, which stands for no character of the page).
struct VRL_GatheredLine
{
    struct Piece
    {
        qint64 lineOffset = 0; // where the piece starts in text
        qint64 location = 0; // where it starts in the page's text
        qint64 length = 0;
    };
    QString text;
    QRectF bounds;
    qint64 pageIndex = -1;
    std::vector<Piece> pieces;

    // The ranges of the page's text that make the characters from..from+length
    // of text, in order.
    std::vector<Piece> pageRanges(qint64 from, qint64 length) const;
};

// Tells a run's steps as it goes: each step's text with its running count
// ("Extracting Entries (%1)"), shown at the step's first item, then at most
// ten times a second, and with its last count before the next step starts
// (or at finish()). Used from the worker; the sink posts to the window.
class VRL_StepReporter
{
public:
    explicit VRL_StepReporter(std::function<void(const QString&)> sink);
    // format: an English text of the strings table with "%1" for the count
    // (and "%2" for the total, when one is given).
    void report(const char* format, qint64 count, qint64 total = -1);
    // Shows the latest count of the step under way.
    void finish();

private:
    std::function<void(const QString&)> m_sink;
    const char* m_format = nullptr;
    QString m_localized;
    QString m_pending;
    qint64 m_lastShown = 0; // milliseconds of the clock below
    std::shared_ptr<struct VRL_StepClock> m_clock;
};

namespace VRL_ContentsOutlines {

// The text lines inside the rectangles on the pages start..end (the
// rectangles moved by offset on every second page, the 2nd, 4th ... page),
// page by page, rectangle by rectangle: pieces of one visual line (the next
// piece's vertical middle inside the line's height) are joined unless the
// request keeps them apart, and with joinAfterComma a line ending in a comma
// takes the next line too. Lines whose text is only white space are left
// out. progress gets the running count of lines started; stops between
// pages when cancel is set (and returns nothing).
std::vector<VRL_GatheredLine> gatherTextLines(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, bool joinAfterComma,
    const std::function<bool()>& cancel = {}, const std::function<void(int)>& progress = {});

// The contents lines: the text lines above of at least 4 characters.
std::vector<VRL_ContentsItem> gatherLines(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, const std::function<bool()>& cancel = {},
    const std::function<void(int)>& progress = {});

// Joins the lines into entries: a line without a target page waits for the
// following ones. With ownPageIsEntry a line whose term links it to its
// own page is an entry by itself.
// progress gets the number of lines parsed so far.
std::vector<TQOutlineGenerationLine> entriesFromLines(const VRL_ContentsLineParser& parser,
    const std::vector<VRL_ContentsItem>& items, bool ownPageIsEntry,
    const std::function<void(int)>& progress = {});

// The left edge of bounds from the first rectangle it meets; 0 when none.
double leftMargin(const QRectF& bounds, const QList<QRectF>& rects);

// Finds where a label stands on a page: the point 4 points left of and above
// it; none when it does not stand there.
using PointFinder = std::function<std::optional<QPointF>(qint64 pageIndex, const QString& label)>;

// Places the entries in a tree. labels: the label of each page in order (the
// last page wins among pages that share one); mediaHeights: each page's
// media box height. margins: the left margin of each entry (visual style).
// progress gets the number of outlines made so far.
std::vector<VRL_OutlineRecord> buildTree(const std::vector<TQOutlineGenerationLine>& entries,
    const std::vector<double>& margins, const VRL_OutlineGenerationRequest& request,
    const QStringList& labels, const std::vector<double>& mediaHeights, const PointFinder& findPoint,
    const std::function<void(int)>& progress = {});

// The point of the label on the page, searched literally, then ignoring
// case, then without spaces, then with any run of white space for a space.
std::optional<QPointF> pointOfLabelOnPage(const VRL_PDFPage& page, QString label);

// The order in which links are read: links that overlap horizontally form
// a column, columns go left to right and each column top to bottom (the
// higher first; equal heights keep their order).
std::vector<size_t> readingOrder(const std::vector<QRectF>& bounds);

// The links inside the rectangles on the pages start..end, page by page in
// reading order (a link inside two rectangles comes twice).
std::vector<std::shared_ptr<plat::PDFAnnotation>> gatherLinks(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, const std::function<void(int)>& progress = {});

// Runs the request's job on the document: reads on a worker, changes the
// document on the main thread in one undo step, then calls done (main
// thread) with the number of outlines or links made. Main thread.
void run(PDFVarnelDocument& document, const VRL_OutlineGenerationRequest& request,
    std::function<void(int made)> done = {});

} // namespace VRL_ContentsOutlines
