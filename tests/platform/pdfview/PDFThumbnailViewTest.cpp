// Thumbnails follow the page view; selection drives selectedPages and the view.
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFPageOperations.h"
#include "platform/pdfview/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace plat;

namespace {
std::shared_ptr<PDFDocument> thumbDoc(int pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.fillRect(QRectF(0, 0, 612, 396), Qt::black); // top half black
    }
    p.end();
    return PDFDocument::fromData(bytes);
}
} // namespace

TEST(PDFThumbnailView, FollowsViewSelectsAndRendersInBackground)
{
    auto doc = thumbDoc(6);
    ASSERT_TRUE(doc);
    PDFView view;
    view.resize(600, 500);
    PDFThumbnailView thumbs;
    thumbs.resize(160, 500);
    thumbs.setThumbnailSize(QSize(60, 80));
    thumbs.setPDFView(&view);
    thumbs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumbs));
    view.setDocument(doc);
    EXPECT_EQ(thumbs.count(), 6);
    ASSERT_EQ(thumbs.selectedPages().size(), 1u);
    EXPECT_EQ(thumbs.selectedPages().front(), doc->pageAtIndex(0));

    // The view's page change selects its thumbnail; a thumbnail click goes to its page.
    view.goToPage(doc->pageAtIndex(3));
    ASSERT_EQ(thumbs.selectedPages().size(), 1u);
    EXPECT_EQ(thumbs.selectedPages().front(), doc->pageAtIndex(3));
    thumbs.setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(1));

    // Multiple selection with the mouse, in document order: Ctrl-clicks add
    // thumbnails, a Shift-click the run up to the one clicked.
    thumbs.setAllowsMultipleSelection(true);
    const auto clickOn = [&](int row, Qt::KeyboardModifiers modifiers) {
        thumbs.scrollToItem(thumbs.item(row));
        QTest::mouseClick(
            thumbs.viewport(), Qt::LeftButton, modifiers, thumbs.visualItemRect(thumbs.item(row)).center());
    };
    clickOn(4, Qt::ControlModifier);
    clickOn(0, Qt::ControlModifier);
    const auto sel = thumbs.selectedPages();
    ASSERT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0], doc->pageAtIndex(0));
    EXPECT_EQ(sel[1], doc->pageAtIndex(1));
    EXPECT_EQ(sel[2], doc->pageAtIndex(4));
    clickOn(2, Qt::NoModifier);
    clickOn(4, Qt::ShiftModifier);
    ASSERT_EQ(thumbs.selectedPages().size(), 3u);
    EXPECT_EQ(thumbs.selectedPages().front(), doc->pageAtIndex(2));

    // Thumbnails render at the chosen size: top half dark, bottom half white.
    thumbs.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return thumbs.pendingThumbnails() == 0
                && !thumbs.thumbnailForPage(doc->pageAtIndex(0).get()).isNull();
        },
        20000));
    const QImage img = thumbs.thumbnailForPage(doc->pageAtIndex(0).get());
    EXPECT_LE(img.width(), 60);
    EXPECT_LE(img.height(), 80);
    EXPECT_GE(img.width(), 59);
    EXPECT_LT(qGray(img.pixel(img.width() / 2, 10)), 40);
    EXPECT_GT(qGray(img.pixel(img.width() / 2, img.height() - 8)), 220);

    // Detached, the list empties.
    thumbs.setPDFView(nullptr);
    EXPECT_EQ(thumbs.count(), 0);
}

namespace {
// Pages of the given widths (height 400), so that copies can be told apart.
std::shared_ptr<PDFDocument> widthsDoc(const QList<int>& widths)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setPageSize(QPageSize(QSizeF(widths.value(0), 400), QPageSize::Point));
    QPainter p(&w);
    for (int i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            w.setPageSize(QPageSize(QSizeF(widths[i], 400), QPageSize::Point));
            w.newPage();
        }
        p.fillRect(QRectF(0, 0, 50, 50), Qt::black);
    }
    p.end();
    return PDFDocument::fromData(bytes);
}

QList<int> widthsOf(const PDFDocument& doc)
{
    QList<int> out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << qRound(doc.pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media).width());
    return out;
}

// Sends a drag over and a drop onto the thumbnail of `row` (upper half: before it,
// lower half: after it; row == count: below the last one). Returns whether accepted.
bool dropOn(PDFThumbnailView& thumbs, const QMimeData* data, int row, bool lowerHalf)
{
    QPoint pos;
    if (row >= thumbs.count()) {
        pos = thumbs.visualItemRect(thumbs.item(thumbs.count() - 1)).bottomLeft() + QPoint(5, 4);
    } else {
        const QRect r = thumbs.visualItemRect(thumbs.item(row));
        pos = QPoint(r.center().x(), lowerHalf ? r.bottom() - 2 : r.top() + 2);
    }
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbs.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbs.viewport(), &drop);
    return drop.isAccepted();
}
} // namespace

// Drag and drop moves pages within a document and copies them from another
// one or from PDF files; each edit is announced and the page view follows.
TEST(PDFThumbnailView, DragAndDropEditsTheDocument)
{
    auto doc = widthsDoc({ 100, 110, 120, 130, 140 });
    auto other = widthsDoc({ 300, 310 });
    ASSERT_TRUE(doc && other);
    PDFView view, otherView;
    view.resize(400, 400);
    otherView.resize(400, 400);
    PDFThumbnailView thumbs, otherThumbs;
    for (auto* t : { &thumbs, &otherThumbs }) {
        t->resize(120, 900);
        t->setThumbnailSize(QSize(40, 40));
        t->setAllowsMultipleSelection(true);
    }
    thumbs.setPDFView(&view);
    otherThumbs.setPDFView(&otherView);
    view.setDocument(doc);
    otherView.setDocument(other);
    thumbs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumbs));

    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(&posted,
        PDFThumbnailViewNotification::DocumentEdited, &thumbs, [&](const Notification&) { ++posted; });
    QSignalSpy edited(&thumbs, &PDFThumbnailView::documentEdited);

    // Pages 1 and 3 (widths 110, 130) dropped below page 4: they move as a block.
    std::unique_ptr<QMimeData> moving(thumbs.mimeDataForPages({ doc->pageAtIndex(1), doc->pageAtIndex(3) }));
    EXPECT_TRUE(moving->hasFormat(PDFPagesMimeData::mimeType()));
    const auto page0 = doc->pageAtIndex(0);
    ASSERT_TRUE(dropOn(thumbs, moving.get(), 4, true));
    EXPECT_EQ(widthsOf(*doc), (QList<int> { 100, 120, 140, 110, 130 }));
    EXPECT_EQ(doc->pageAtIndex(0), page0); // the very page objects move
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(thumbs.count(), 5);
    const auto sel = thumbs.selectedPages();
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0], doc->pageAtIndex(3));
    EXPECT_EQ(sel[1], doc->pageAtIndex(4));
    EXPECT_FALSE(view.pageRectInView(*doc->pageAtIndex(4)).isNull()); // laid out again

    // Dropping a page where it already is changes nothing and announces nothing.
    std::unique_ptr<QMimeData> same(thumbs.mimeDataForPages({ doc->pageAtIndex(2) }));
    dropOn(thumbs, same.get(), 2, false);
    EXPECT_EQ(widthsOf(*doc), (QList<int> { 100, 120, 140, 110, 130 }));
    EXPECT_EQ(posted, 1);

    // Pages of the other document are copied in before page 1; the source keeps them.
    std::unique_ptr<QMimeData> foreign(otherThumbs.mimeDataForPages(other->pages()));
    ASSERT_TRUE(dropOn(thumbs, foreign.get(), 1, false));
    EXPECT_EQ(widthsOf(*doc), (QList<int> { 100, 300, 310, 120, 140, 110, 130 }));
    EXPECT_EQ(widthsOf(*other), (QList<int> { 300, 310 }));
    EXPECT_NE(doc->pageAtIndex(1), other->pageAtIndex(0));
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(view.document()->pageCount(), 7);

    // A PDF file from the desktop: its pages go to the end.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drop.PDF"));
    ASSERT_TRUE(widthsDoc({ 500 })->writeToFile(file));
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file) });
    ASSERT_TRUE(dropOn(thumbs, &files, thumbs.count(), false));
    EXPECT_EQ(widthsOf(*doc).last(), 500);
    EXPECT_EQ(posted, 3);

    // Anything else is refused: plain text, other files, drags when dragging is off.
    QMimeData text;
    text.setText(QStringLiteral("1 2"));
    QMimeData notPdf;
    notPdf.setUrls({ QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt"))) });
    EXPECT_FALSE(dropOn(thumbs, &text, 0, false));
    EXPECT_FALSE(dropOn(thumbs, &notPdf, 0, false));
    thumbs.setAllowsDragging(false);
    EXPECT_FALSE(dropOn(thumbs, foreign.get(), 0, false));
    EXPECT_EQ(doc->pageCount(), 8);
    EXPECT_EQ(posted, 3);
    NotificationCenter::defaultCenter().removeObserver(token);
}

namespace {
// A page view with its thumbnail view, the thumbnails recording on an undo manager.
struct UndoFixture
{
    std::shared_ptr<PDFDocument> doc = widthsDoc({ 100, 110, 120, 130, 140 });
    std::shared_ptr<PDFDocument> other = widthsDoc({ 300, 310 });
    PDFView view, otherView;
    PDFThumbnailView thumbs, otherThumbs;
    UndoManager undo;
    int posted = 0;
    NotificationCenter::Token token;

    UndoFixture()
    {
        for (auto* t : { &thumbs, &otherThumbs }) {
            t->resize(120, 900);
            t->setThumbnailSize(QSize(40, 40));
            t->setAllowsMultipleSelection(true);
        }
        view.resize(400, 400);
        thumbs.setPDFView(&view);
        otherThumbs.setPDFView(&otherView);
        view.setDocument(doc);
        otherView.setDocument(other);
        thumbs.setUndoManager(&undo);
        thumbs.show();
        token = NotificationCenter::defaultCenter().addObserver(&posted,
            PDFThumbnailViewNotification::DocumentEdited, &thumbs, [this](const Notification&) { ++posted; });
    }
    ~UndoFixture() { NotificationCenter::defaultCenter().removeObserver(token); }
};
} // namespace

// Each drop is one undo step that restores the former page order with the
// very page objects; redo does the drop again with the same objects, and both
// announce the edit and lay the page view out again.
TEST(PDFThumbnailView, DropsUndoAndRedo)
{
    enum Source { Own, Other, File };
    struct Case
    {
        const char* what;
        Source source;
        std::vector<int> pages; // dragged rows (Own, Other) or page widths of the file
        int row;
        bool lowerHalf;
        QList<int> result;
        QString action;
    };
    const Case cases[] = {
        { "block moved down", Own, { 1, 3 }, 4, true, { 100, 120, 140, 110, 130 },
            QStringLiteral("Move pages") },
        { "page moved to the front", Own, { 3 }, 0, false, { 130, 100, 110, 120, 140 },
            QStringLiteral("Move page") },
        { "pages copied from another document", Other, { 1, 0 }, 1, false,
            { 100, 310, 300, 110, 120, 130, 140 }, QStringLiteral("Dragged rows drop") },
        { "file dropped at the end", File, { 500, 510 }, 5, false, { 100, 110, 120, 130, 140, 500, 510 },
            QStringLiteral("Import document") },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UndoFixture f;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.thumbs));
        const auto original = f.doc->pages();
        std::unique_ptr<QMimeData> data;
        if (c.source == File) {
            const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(c.pages.front()));
            ASSERT_TRUE(widthsDoc(QList<int>(c.pages.begin(), c.pages.end()))->writeToFile(file));
            data = std::make_unique<QMimeData>();
            data->setUrls({ QUrl::fromLocalFile(file) });
        } else {
            auto& d = c.source == Own ? f.doc : f.other;
            std::vector<std::shared_ptr<PDFPage>> dragged;
            for (int r : c.pages)
                dragged.push_back(d->pageAtIndex(r));
            data.reset((c.source == Own ? f.thumbs : f.otherThumbs).mimeDataForPages(dragged));
        }
        ASSERT_TRUE(dropOn(f.thumbs, data.get(), c.row, c.lowerHalf));
        ASSERT_EQ(widthsOf(*f.doc), c.result);
        const auto dropped = f.doc->pages();
        EXPECT_EQ(f.undo.undoCount(), 1);
        EXPECT_EQ(f.undo.undoActionName(), c.action);
        EXPECT_EQ(f.posted, 1);

        f.undo.undo();
        EXPECT_EQ(f.doc->pages(), original); // same objects, same places; copies gone
        EXPECT_EQ(f.thumbs.count(), 5);
        EXPECT_EQ(f.posted, 2);
        EXPECT_EQ(f.undo.redoActionName(), c.action);
        EXPECT_FALSE(f.view.pageRectInView(*f.doc->pageAtIndex(4)).isNull());

        f.undo.redo();
        EXPECT_EQ(f.doc->pages(), dropped); // the copies come back as the same objects
        EXPECT_EQ(f.thumbs.count(), c.result.size());
        EXPECT_EQ(f.posted, 3);
        EXPECT_FALSE(f.view.pageRectInView(*f.doc->pages().back()).isNull());
        EXPECT_EQ(f.undo.undoCount(), 1);
        EXPECT_EQ(f.undo.redoCount(), 0);
        EXPECT_EQ(widthsOf(*f.other), (QList<int> { 300, 310 }));
    }
}

// A drop that changes nothing leaves no step; drops in a row are steps of their
// own, undone last first, and redone over the same page objects.
TEST(PDFThumbnailView, EachDropIsOneStep)
{
    UndoFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.thumbs));
    const auto original = f.doc->pages();
    std::unique_ptr<QMimeData> inPlace(
        f.thumbs.mimeDataForPages({ f.doc->pageAtIndex(1), f.doc->pageAtIndex(2) }));
    EXPECT_FALSE(dropOn(f.thumbs, inPlace.get(), 3, false));
    EXPECT_FALSE(f.undo.canUndo());

    // Both drops in one event: still two steps.
    std::unique_ptr<QMimeData> moving(f.thumbs.mimeDataForPages({ f.doc->pageAtIndex(0) }));
    ASSERT_TRUE(dropOn(f.thumbs, moving.get(), 5, false));
    const auto moved = f.doc->pages();
    std::unique_ptr<QMimeData> foreign(f.otherThumbs.mimeDataForPages(f.other->pages()));
    ASSERT_TRUE(dropOn(f.thumbs, foreign.get(), 2, false));
    const auto copied = f.doc->pages();
    EXPECT_EQ(widthsOf(*f.doc), (QList<int> { 110, 120, 300, 310, 130, 140, 100 }));
    EXPECT_EQ(f.undo.undoCount(), 2);

    f.undo.undo();
    EXPECT_EQ(f.doc->pages(), moved);
    f.undo.undo();
    EXPECT_EQ(f.doc->pages(), original);
    EXPECT_FALSE(f.undo.canUndo());
    f.undo.redo();
    f.undo.redo();
    EXPECT_EQ(f.doc->pages(), copied);
    EXPECT_EQ(f.posted, 6);

    // Without an undo manager drops still edit, and register nothing.
    f.thumbs.setUndoManager(nullptr);
    std::unique_ptr<QMimeData> last(f.thumbs.mimeDataForPages({ f.doc->pageAtIndex(6) }));
    ASSERT_TRUE(dropOn(f.thumbs, last.get(), 0, false));
    EXPECT_EQ(widthsOf(*f.doc).front(), 100);
    EXPECT_EQ(f.undo.undoCount(), 2);
}

namespace {
// Operations that record what a view asks and edit nothing, unless told to
// move pages the way the document would (then they announce it).
struct RecordingOperations : PDFPageOperations
{
    std::shared_ptr<PDFDocument> doc;
    QStringList calls;
    bool performMoves = false;

    std::shared_ptr<PDFDocument> document() const override { return doc; }
    PageList movePages(const PageList& pages, qint64 index) override
    {
        calls << QStringLiteral("move %1 to %2").arg(pages.size()).arg(index);
        if (!performMoves)
            return {};
        // Front pages first, as a stand-in for the document's own move.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            doc->removePageAtIndex(doc->indexForPage(it->get()));
            doc->insertPage(*it, 0);
        }
        NotificationCenter::defaultCenter().post(PDFPageOperationsNotification::PagesChanged, doc.get(),
            { { PDFPageOperationsNotification::PagesKey, QVariant::fromValue(pages) } });
        return pages;
    }
    PageList insertPages(const PageList& pages, qint64 index) override
    {
        calls << QStringLiteral("insert %1 at %2").arg(pages.size()).arg(index);
        return {};
    }
    PageList copyPages(const PageList& sources, qint64 index) override
    {
        calls << QStringLiteral("copy %1 to %2").arg(sources.size()).arg(index);
        return {};
    }
    PageList importFiles(const QStringList& files, qint64 index) override
    {
        calls << QStringLiteral("import %1 to %2").arg(QFileInfo(files.value(0)).fileName()).arg(index);
        return {};
    }
};
} // namespace

// The thumbnail view edits through the page operations it is given: it asks,
// the document (here a recording stand-in) edits and announces, the view follows.
TEST(PDFThumbnailView, DropsGoThroughThePageOperations)
{
    UndoFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.thumbs));
    auto ops = std::make_shared<RecordingOperations>();
    ops->doc = f.doc;
    f.thumbs.setPageOperations(ops);
    EXPECT_EQ(f.thumbs.pageOperations(), ops.get());
    const auto original = f.doc->pages();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    ASSERT_TRUE(widthsDoc({ 500 })->writeToFile(file));
    std::unique_ptr<QMimeData> moving(f.thumbs.mimeDataForPages({ f.doc->pageAtIndex(3) }));
    std::unique_ptr<QMimeData> foreign(f.otherThumbs.mimeDataForPages(f.other->pages()));
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file) });
    EXPECT_FALSE(dropOn(f.thumbs, moving.get(), 1, false));
    EXPECT_FALSE(dropOn(f.thumbs, foreign.get(), 2, false));
    EXPECT_FALSE(dropOn(f.thumbs, &files, 5, false));
    EXPECT_EQ(ops->calls, (QStringList { "move 1 to 1", "copy 2 to 2", "import in.pdf to 5" }));
    EXPECT_EQ(f.doc->pages(), original); // the view changed nothing itself
    EXPECT_EQ(f.posted, 0);
    EXPECT_FALSE(f.undo.canUndo());

    ops->performMoves = true;
    ASSERT_TRUE(dropOn(f.thumbs, moving.get(), 1, false));
    EXPECT_EQ(widthsOf(*f.doc), (QList<int> { 130, 100, 110, 120, 140 }));
    EXPECT_EQ(f.posted, 1);
    ASSERT_EQ(f.thumbs.selectedPages().size(), 1u);
    EXPECT_EQ(f.thumbs.selectedPages().front(), original[3]);
    EXPECT_FALSE(f.view.pageRectInView(*f.doc->pageAtIndex(4)).isNull());

    // Operations of another document are not used for this one.
    f.thumbs.setPageOperations(nullptr);
    auto elsewhere = std::make_shared<RecordingOperations>();
    elsewhere->doc = f.other;
    f.thumbs.setPageOperations(elsewhere);
    EXPECT_NE(f.thumbs.pageOperations(), elsewhere.get());
    ASSERT_TRUE(dropOn(f.thumbs, foreign.get(), 0, false));
    EXPECT_TRUE(elsewhere->calls.isEmpty());
    EXPECT_EQ(f.doc->pageCount(), 7);
    EXPECT_EQ(f.undo.undoActionName(), QStringLiteral("Dragged rows drop"));
}

// The document's own operations, called directly: pages without a document
// are inserted as they are, in one undoable step that every view of the
// document hears of.
TEST(PDFDocumentPageOperations, InsertUndoRedoAndAnnouncements)
{
    auto doc = widthsDoc({ 100, 110, 120 });
    auto source = widthsDoc({ 300, 310 });
    ASSERT_TRUE(doc && source);
    UndoManager undo;
    PDFDocumentPageOperations ops(doc, &undo);
    std::vector<PDFPageOperations::PageList> heard;
    auto token = NotificationCenter::defaultCenter().addObserver(&heard,
        PDFPageOperationsNotification::PagesChanged, doc.get(),
        [&](const Notification& n) { heard.push_back(PDFPageOperations::pagesOf(n.userInfo)); });

    const PDFPageOperations::PageList loose
        = { source->pageAtIndex(0)->copy().value(), source->pageAtIndex(1)->copy().value() };
    ASSERT_TRUE(loose[0] && !loose[0]->document());
    // A page of another document is not taken away from it.
    const auto placed = ops.insertPages({ loose[0], source->pageAtIndex(1), loose[1] }, 99);
    EXPECT_EQ(placed, loose);
    EXPECT_EQ(widthsOf(*doc), (QList<int> { 100, 110, 120, 300, 310 }));
    EXPECT_EQ(source->pageCount(), 2);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Insert pages"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), loose);

    undo.undo();
    EXPECT_EQ(widthsOf(*doc), (QList<int> { 100, 110, 120 }));
    undo.redo();
    EXPECT_EQ(doc->pageAtIndex(3), loose[0]);
    EXPECT_EQ(heard.size(), 3u);

    // Nothing to do: no step, no announcement.
    EXPECT_TRUE(ops.movePages({ doc->pageAtIndex(1) }, 1).empty());
    EXPECT_TRUE(ops.importFiles({ QStringLiteral("/nonexistent/file.pdf") }, 0).empty());
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(heard.size(), 3u);
    NotificationCenter::defaultCenter().removeObserver(token);
}
