/*
 * Opens documents, walks their pages and collects the texts of highlights and notes, as exports or
 * for a find. The exports read the annotations directly on the calling thread. The find first
 * copies the note texts on the caller's thread and then compares the copies, on a background
 * thread or in place; it reports through the delegate and notifications, and two atomic flags tell
 * whether it runs and whether it should stop. FindState counts the background finds, so closing
 * code can cancel and then wait.
 */
#include "model/VRL_PDFDocument.h"

#include "model/DocumentDelegate.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFSelection.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

// The finds in annotations under way on their threads. A find's thread owns
// the state with the document and touches nothing else once it has counted
// itself out: what it held (the document, the copied texts) it dropped
// before, so a caller done waiting may destroy them on its own thread.
struct VRL_PDFDocument::FindState
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0; // under mutex

    // Runs on the caller's thread before the find's thread starts, so a wait() straight after
    // beginFindAnnotationString() already sees the find as running.
    void begin()
    {
        std::lock_guard lock(mutex);
        ++running;
    }
    void end()
    {
        std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // Returns at once when no find runs; with several under way it waits until the last has
        // ended.
        ended.wait(lock, [&] { return running == 0; });
    }
};

VRL_PDFDocument::VRL_PDFDocument()
    : m_findState(std::make_shared<FindState>())
{
}

VRL_PDFDocument::~VRL_PDFDocument()
{
    // A find holds the document alive while it runs; nothing is left here.
}

std::shared_ptr<VRL_PDFDocument> VRL_PDFDocument::fromFile(const QString& path, QString* error)
{
    // Held by a shared_ptr from the start, which beginFindAnnotationString() needs for
    // shared_from_this(). The error text is written on failure alone.
    auto document = std::make_shared<VRL_PDFDocument>();
    if (const plat::PDFResult<void> read = document->readFile(path); !read) {
        if (error)
            *error = read.failure().message;
        return nullptr;
    }
    return document;
}

std::shared_ptr<VRL_PDFDocument> VRL_PDFDocument::fromData(const QByteArray& data, QString* error)
{
    auto document = std::make_shared<VRL_PDFDocument>();
    if (const plat::PDFResult<void> read = document->readData(data); !read) {
        if (error)
            *error = read.failure().message;
        return nullptr;
    }
    return document;
}

std::shared_ptr<plat::PDFPage> VRL_PDFDocument::createPage()
{
    return std::make_shared<VRL_PDFPage>();
}

std::shared_ptr<VRL_PDFPage> VRL_PDFDocument::varnelPageAtIndex(qint64 index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return VRL_PDFPage::cast(pageAtIndex(index));
}

VRL_DocumentDelegate* VRL_PDFDocument::varnelDelegate() const
{
    return VRL_documentDelegate(this);
}

void VRL_PDFDocument::PageIterator::settle()
{
    // Dropped first, so an iterator that finds no further page holds none. The end iterator must
    // not be incremented: going from -1 to 0 would start the walk again.
    m_page.reset();
    if (m_index < 0 || !m_document)
        return;
    for (; m_index < m_document->pageCount(); ++m_index)
        if ((m_page = m_document->varnelPageAtIndex(m_index)))
            return;
}

bool VRL_PDFDocument::PageIterator::operator==(const PageIterator& other) const
{
    // The end iterator (index -1) equals any iterator past the last page.
    const auto atEnd = [](const PageIterator& it) {
        return it.m_index < 0 || !it.m_document || it.m_index >= it.m_document->pageCount();
    };
    // After the last of 5 pages an iterator stands at index 5 while end() has -1, so comparing the
    // indexes alone would not end a range-for loop.
    if (atEnd(*this) || atEnd(other))
        return atEnd(*this) && atEnd(other);
    return m_index == other.m_index && m_document == other.m_document;
}

quint64 VRL_PDFDocument::numberOfRotatedPages() const
{
    return quint64(std::max(0, rotatedPageCount()));
}

namespace {

// The rectangles of a markup's quadrilateral points (each complete group of
// four points, relative to the bounds' origin: top-left, top-right,
// bottom-left, bottom-right).
std::vector<QRectF> markupRects(const plat::PDFAnnotationMarkup& markup)
{
    std::vector<QRectF> rects;
    const std::vector<QPointF> points = markup.quadrilateralPoints();
    const QPointF b = markup.bounds().topLeft();
    // An incomplete last group is dropped: 10 points give two rectangles.
    for (size_t i = 0; i + 3 < points.size(); i += 4) {
        const QPointF tl = points[i];
        const QPointF br = points[i + 3];
        // The points have y growing upwards, so the lower edge comes from br. With b (100, 200),
        // tl (0, 12) and br (50, 0) the rectangle has x 100, y 200, width 50 and height 12.
        rects.emplace_back(b.x() + tl.x(), b.y() + br.y(), br.x() - tl.x(), tl.y() - br.y());
    }
    return rects;
}

// The selection of the text under a markup rectangle: first slightly grown,
// then, when that finds nothing, a little more.
plat::PDFSelection selectionUnder(const plat::PDFPage& page, const QRectF& r)
{
    // A rectangle of 50 by 12 is searched as 52 by 18, and on the second try as 54 by 20. The
    // second result is returned even when it is empty too.
    plat::PDFSelection s = page.selectionForRect(r.adjusted(-1, -3, 1, 3));
    if (s.string().isEmpty())
        s = page.selectionForRect(r.adjusted(-2, -4, 2, 4));
    return s;
}

// Walks the highlight markups in page order. append runs once for each rectangle, so a markup with
// three of them gives three selections; separate runs once for each markup, even one without
// rectangles. Both exports rely on this to put their blank lines in the same places.
template <class Append, class Separator>
void forEachHighlight(
    const VRL_PDFDocument& doc, const std::set<qint64>& indexes, Append append, Separator separate)
{
    for (qint64 index : indexes) {
        const std::shared_ptr<plat::PDFPage> page = doc.pageAtIndex(index);
        if (!page)
            continue;
        for (const auto& annotation : page->annotations()) {
            auto* markup = dynamic_cast<plat::PDFAnnotationMarkup*>(annotation.get());
            if (!markup || markup->markupType() != plat::PDFMarkupTypeHighlight)
                continue;
            for (const QRectF& r : markupRects(*markup))
                append(selectionUnder(*page, r));
            separate();
        }
    }
}

plat::PDFTextRun plainRun(const QString& text)
{
    plat::PDFTextRun run;
    run.text = text;
    return run;
}

bool isNoteText(const plat::PDFAnnotation& a)
{
    return dynamic_cast<const plat::PDFAnnotationText*>(&a)
        || dynamic_cast<const plat::PDFAnnotationFreeText*>(&a);
}

} // namespace

QString VRL_PDFDocument::stringForHighlightedTextOnPagesWithIndexes(const std::set<qint64>& indexes) const
{
    QString text;
    forEachHighlight(
        *this, indexes, [&](const plat::PDFSelection& s) { text += s.string(); },
        [&] { text += QStringLiteral("\n\n"); });
    // Each markup added a pair of line breaks, so the last pair is cut: two highlights "abc" and
    // "def" make 10 characters, of which 8 stay. A single highlight without text leaves just the
    // pair, which becomes an empty string.
    if (text.size() > 2)
        text.chop(2);
    else if (text == QLatin1String("\n\n"))
        text.clear();
    return text;
}

std::vector<plat::PDFTextRun> VRL_PDFDocument::attributedStringForHighlightedTextOnPagesWithIndexes(
    const std::set<qint64>& indexes) const
{
    std::vector<plat::PDFTextRun> runs;
    // The separator is held back until something follows it, so none is left at the end and
    // nothing has to be cut off the runs.
    bool pendingSeparator = false;
    forEachHighlight(
        *this, indexes,
        [&](const plat::PDFSelection& s) {
            if (pendingSeparator) {
                runs.push_back(plainRun(QStringLiteral("\n\n")));
                pendingSeparator = false;
            }
            for (const plat::PDFTextRun& run : s.attributedString())
                runs.push_back(run);
        },
        [&] {
            // The markup just passed had no rectangles, so the separator before it is still
            // waiting; it is written now to match the plain export.
            if (pendingSeparator)
                runs.push_back(plainRun(QStringLiteral("\n\n")));
            pendingSeparator = true;
        });
    return runs;
}

QString VRL_PDFDocument::stringForAnnotationTextOnPagesWithIndexes(const std::set<qint64>& indexes) const
{
    const QString bullets(5, QChar(0x2022));
    const QString separator = QStringLiteral("\n") + bullets + QStringLiteral("\n\n");
    QString text;
    for (qint64 index : indexes) {
        const std::shared_ptr<plat::PDFPage> page = pageAtIndex(index);
        if (!page)
            continue;
        const qint64 pageNumber = index + 1;
        for (const auto& annotation : page->annotations()) {
            if (!isNoteText(*annotation) || annotation->contents().isEmpty())
                continue;
            QString user = annotation->userName();
            if (user.isEmpty())
                user = QStringLiteral("--");
            // Both values go in with one arg() call, so a user name that contains %1 or %2 is not
            // taken for a placeholder.
            text += plat::tr("Localizable", "••••• Annotation on page %1 (by %2) •••••")
                        .arg(QString::number(pageNumber), user);
            text += QLatin1Char('\n');
            text += annotation->contents();
            text += separator;
        }
    }
    // Cuts the 8 characters after the last note; without any notes the text is empty and stays so.
    if (text.endsWith(separator))
        text.chop(separator.size());
    return text;
}

std::vector<plat::PDFTextRun> VRL_PDFDocument::attributedStringForAnnotationTextOnPagesWithIndexes(
    const std::set<qint64>& indexes) const
{
    const QString text = stringForAnnotationTextOnPagesWithIndexes(indexes);
    if (text.isEmpty())
        return {};
    return { plainRun(text) };
}

namespace {

// The note and free-text annotations of each page with their texts, copied
// on the thread that owns the annotations.
using NoteTexts = std::vector<std::vector<std::pair<std::shared_ptr<plat::PDFAnnotation>, QString>>>;

NoteTexts noteTextsOf(const VRL_PDFDocument& document)
{
    NoteTexts pages;
    const qint64 count = document.pageCount();
    // One entry for each page index, left empty where a page is missing, so that the position in
    // the list can serve as the page index in DidEndPage.
    pages.resize(size_t(std::max<qint64>(count, 0)));
    for (qint64 i = 0; i < count; ++i)
        if (const std::shared_ptr<plat::PDFPage> page = document.pageAtIndex(i))
            for (const auto& annotation : page->annotations())
                if (isNoteText(*annotation))
                    pages[size_t(i)].emplace_back(annotation, annotation->contents());
    return pages;
}

// Compares the copied texts only: what the find reports is the annotation
// whose text matched when the find began.
void findInNoteTexts(VRL_PDFDocument& document, const NoteTexts& pages, const QString& text, quint32 options)
{
    auto& center = plat::NotificationCenter::defaultCenter();
    // With two base classes, the document's address as a PDFDocument may differ from its address
    // as another type. Observers that filter by sender must compare with the same cast.
    const void* sender = static_cast<const plat::PDFDocument*>(&document);
    center.post(VRL_FindInAnnotationsNotification::DidBegin, sender);
    const Qt::CaseSensitivity cs = (options & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (document.stopFindingInAnnotations())
            break;
        for (const auto& [annotation, contents] : pages[i]) {
            // A cancel seen here still posts DidEndPage for the current page, while one seen in
            // the outer loop posts none for the page it stops at. DidEnd follows in both cases.
            if (document.stopFindingInAnnotations())
                break;
            // The delegate is looked up at each match and called on the thread that runs the find,
            // so with a background find it must pass any interface work on to the main thread.
            if (contents.contains(text, cs))
                if (VRL_DocumentDelegate* d = document.varnelDelegate())
                    d->didMatchAnnotationString(annotation);
        }
        center.post(VRL_FindInAnnotationsNotification::DidEndPage, sender,
            { { VRL_FindInAnnotationsNotification::PageIndexKey, qint64(i) } });
    }
    // Cleared before DidEnd, so an observer that reads the flag sees the find as over.
    document.setIsFindingInAnnotations(false);
    center.post(VRL_FindInAnnotationsNotification::DidEnd, sender);
}

} // namespace

void VRL_PDFDocument::beginFindAnnotationString(const QString& text, quint32 options)
{
    // The annotations are read here, on the caller's thread (the main thread,
    // where they are edited); the background thread sees only the copies. A
    // cancel from now on holds: the flag is not reset by the thread.
    m_stopFindingInAnnotations = false;
    m_isFindingInAnnotations = true;
    std::shared_ptr<VRL_PDFDocument> self
        = std::static_pointer_cast<VRL_PDFDocument>(plat::PDFDocument::shared_from_this());
    std::shared_ptr<FindState> state = m_findState;
    state->begin();
    plat::Dispatch::thread("Finding in notes",
        [self, state, pages = noteTextsOf(*this), text, options]() mutable {
            if (!plat::Dispatch::guard(
                    "Finding in notes", [&] { findInNoteTexts(*self, pages, text, options); })) {
                // Ended as a find that came to the last note would.
                self->setIsFindingInAnnotations(false);
                plat::NotificationCenter::defaultCenter().post(VRL_FindInAnnotationsNotification::DidEnd,
                    static_cast<const plat::PDFDocument*>(self.get()));
            }
            self.reset();
            pages.clear();
            // The lambda holds state itself, so its mutex stays valid even when a waiter released
            // here destroys the document at once.
            state->end();
        })
        .detach();
}

// Returns when the find is done and is not counted in FindState, so waitForFindInAnnotations()
// does not wait for it. It reads the annotations first, so call it on the thread that edits them.
void VRL_PDFDocument::findAnnotationString(const QString& text, quint32 options)
{
    m_stopFindingInAnnotations = false;
    m_isFindingInAnnotations = true;
    findInNoteTexts(*this, noteTextsOf(*this), text, options);
}

// Does not stop a find by itself; cancel first for a short wait. Calling it from the delegate or
// an observer on a background find's thread would wait for that same find and not return.
void VRL_PDFDocument::waitForFindInAnnotations()
{
    m_findState->wait();
}

const plat::PropertyTable& VRL_PDFDocument::kvTable() const
{
    // Built on the first call and shared by all documents. The find flags are not listed, so this
    // table gives no access to them by name.
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_PDFDocument>()
              .property("dirty", &VRL_PDFDocument::dirty, &VRL_PDFDocument::setDirty)
              .property("displayBox", &VRL_PDFDocument::displayBox, &VRL_PDFDocument::setDisplayBox)
              .build(&plat::KVObject::emptyTable());
    return table;
}
