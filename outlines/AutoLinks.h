// Links made by a formula: the matches of a regular expression in the text of
// chosen pages become links, either to the page whose label a group of the
// match captured (optionally at the place where a second group's text stands
// on it), or to a web address built from a pattern and the captured text.
//
// The pages are read on a worker; the links are added on the main thread in
// one undo step, with progress in the document's ribbon and Cancel between
// pages.
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class PDFVarnelDocument;
class VRL_PDFPage;
class TQRegularExpression;

struct VRL_AutoLinkRequest
{
    enum CaptureOrder { NoLocation = 0, LocationFirst = 1, LocationLast = 2 };
    QString formula;
    QString pageRanges;
    bool linkWholeMatch = false;
    int captureOrder = NoLocation;
    QString linkPattern; // null: label mode; "<|$match|>" stands for the matched text
    bool urlMode() const { return !linkPattern.isNull(); }
};

// One link to add: over bounds on a page, to a page at a point or to a URL.
struct VRL_PlannedLink
{
    qint64 page = -1;
    QRectF bounds;
    qint64 targetPage = -1;
    QPointF point;
    QUrl url;
    int range = 0; // the linked range of the run it belongs to
};

namespace VRL_AutoLinks {

// The characters page lists are split at.
const QString& pageListSeparators();

// The 1-based page numbers of a page list such as "1-3, 7" in order (a
// number named twice comes twice); ranges are clamped to 1..pageCount, so
// numbers that name no page are never produced.
QList<qint64> pageNumbers(const QString& pageRanges, qint64 pageCount);

// Why the request cannot run (an invalid formula, one without a group, a
// pattern without "<|$match|>" is allowed); empty when it can.
QString problemWith(const VRL_AutoLinkRequest& request);

// The address for a matched text: the text is percent-encoded before it
// replaces "<|$match|>", so it can never change the scheme or the host; a
// pattern that does not read as an address gives a file address.
QUrl urlForMatch(const QString& pattern, const QString& matched);

// One range of a page's text to link: where it lies, the text the link is
// made from (a group's text, even when the whole match is linked), and in
// label mode the page that text names and the text to look for on it.
struct VRL_AutoLinkMatch
{
    qint64 location = 0;
    qint64 length = 0;
    QString matched;
    qint64 targetPage = -1;
    QString locationText;
};

// The ranges to link in one page's text, in text order (label mode: only
// those whose text is a label). labels: the last page bearing each label.
// Text work alone, so it runs on any thread.
std::vector<VRL_AutoLinkMatch> matchesOnPage(const QString& text, const TQRegularExpression& expression,
    const VRL_AutoLinkRequest& request, const QHash<QString, qint64>& labels);

// How a job reaches the pages: textOf gives a page's text and lineBoundsOf
// the bounds of each line of a range of a page's text.
struct PageAccess
{
    std::function<QString(qint64 page)> textOf;
    std::function<std::vector<QRectF>(qint64 page, qint64 location, qint64 length)> lineBoundsOf;
};

// The links of one range (lines: the bounds of its lines on its page); the
// target's text is read through targets (kept in targetTexts) to place the
// link's point at its location text. rangeCount counts the range.
void planLinks(qint64 pageIndex, const VRL_AutoLinkMatch& match, const std::vector<QRectF>& lines,
    const VRL_AutoLinkRequest& request, const PageAccess& targets, QHash<qint64, QString>& targetTexts,
    int& rangeCount, std::vector<VRL_PlannedLink>& links);

// The links of one page's text, read through access.
std::vector<VRL_PlannedLink> linksOnPage(qint64 pageIndex, const QString& text,
    const TQRegularExpression& expression, const VRL_AutoLinkRequest& request,
    const QHash<QString, qint64>& labels, const PageAccess& access, int& rangeCount);

// Runs the request on the document (main thread): refuses it with its
// problem before anything starts, else reads on a worker and adds the links
// in one undo step. done (main thread) gets the number of linked ranges, or
// -1 when the request was refused or cancelled.
void run(PDFVarnelDocument& document, const VRL_AutoLinkRequest& request,
    std::function<void(int linked, const QString& problem)> done = {});

} // namespace VRL_AutoLinks
