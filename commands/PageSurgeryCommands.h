// Splitting, tiling and merging the pages of a document.
//
// Splitting cuts each page in two along one line; tiling cuts each page into
// a grid of overlapping tiles. Both make their page copies on a worker (one
// upright copy of the page as it looks, the program's drawing and what the
// document draws over it included, and plain copies of that), report
// through the document's progress ribbon when more than 8 pages are
// concerned (with Cancel between pages) and change the document on the main
// thread. A split is one undo step, opened and closed in one turn of the
// main thread; tiling one page is one undo step "Tile Page", tiling several
// empties the undo history (after the user agreed) and marks the document
// edited. Merging replaces the selected pages by one page that shows them
// stacked or side by side; it runs on the main thread as one undo step.
//
// One object per document, its child; the page list's merge commands reach
// it through the responder chain, the canvas's split and tile tools through
// the document's canvas commands.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class VRL_PDFPage;

class VRL_PageSurgeryCommands : public QObject
{
    Q_OBJECT
public:
    // More pages than this show the progress ribbon and detach the canvas.
    static constexpr qsizetype kRibbonThreshold = 8;

    // The menu commands this object answers.
    static QStringList commandNames();
    // Installs the object into the document (once). Returns the installed object.
    static VRL_PageSurgeryCommands* install(PDFVarnelDocument* document);
    // Installs one into every document the shared document controller adds.
    static void installForEveryDocument();

    PDFVarnelDocument* document() const { return m_document; }
    // A split or tile run is under way.
    bool isRunning() const { return m_running; }

    // ---- splitting. Cuts the pages at the point (page space, from the
    // origin of each page's upright media box; the other coordinate is
    // VRL_PageSurgery::kNoCut), last page first; pages the cut does not lie
    // inside are left alone. Starts a worker and returns at once; false when
    // nothing was started (no pages, no document, a run under way). The
    // whole run is one undo step named actionName.
    bool splitPages(
        const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QPointF& point, const QString& actionName);

    // ---- tiling. Cuts each page into across by down tiles with the overlap
    // (width: between rows, height: between columns), top row first. A grid
    // out of bounds (1-100 each way, at most 32,767 tiles, no negative
    // overlap) is refused with an error; otherwise a worker starts and the
    // error is null.
    plat::Error tilePages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QSizeF& overlap,
        quint64 across, quint64 down);
    // As the tile tool starts it: one page at once; two or more after a
    // sheet that says the undo history will be cleared ("Proceed" or
    // "Cancel"). A refused grid is presented on the window.
    void tilePagesAfterConfirmation(const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QSizeF& overlap,
        quint64 across, quint64 down);

    // ---- merging (main thread): the pages at the document indexes (at
    // least two, else a beep) become one page at the place of the first,
    // each drawn by an embedded-page object; outlines that led to them lead
    // to the same place of the merged page.
    void mergePagesVerticallyAtIndexes(const QList<qint64>& indexes);
    void mergePagesHorizontallyAtIndexes(const QList<qint64>& indexes);
    // The page list's commands: its selected rows.
    void mergeSelectedPagesVertically();
    void mergeSelectedPagesHorizontally();

    // Called on the main thread when a split or tile run has ended (tests
    // wait on it).
    std::function<void()> onFinished;

private:
    explicit VRL_PageSurgeryCommands(PDFVarnelDocument* document);
    struct Run;
    // Steps shared by split and tile runs, on the main thread.
    std::shared_ptr<Run> beginRun(qsizetype pageCount, const QString& progressText);
    void endRun(Run& run);
    void mergePages(const QList<qint64>& indexes, bool vertical);

    QPointer<PDFVarnelDocument> m_document;
    bool m_running = false;
};
