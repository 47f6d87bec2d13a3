/*
 * Carries out the edits of a document's page list: selecting, inserting, moving, copying,
 * dragging, relabelling and exporting pages. A row is the zero-based index of a page, and row
 * lists from outside are sorted and freed of duplicates before use, so first and last are the
 * lowest and highest row. A typical edit changes the document first, then names the undo step,
 * selects the affected rows and scrolls the canvas there. Copied pages travel through a cache in
 * the application services, while dragged rows travel as text tagged with the process and the
 * document's session, which acceptDrop uses to choose between a move, an import from another
 * document and an import of files.
 */
#include "pagetools/PageListController.h"

#include "commands/DocumentCommands.h"
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "document/PageRelabelling.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/LazyMimeData.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PrintInfo.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include "platform/base/Paths.h"
#include "platform/ui/DropHelper.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

using VRL_DocumentStrings::text;

QList<qint64> sortedUnique(QList<qint64> rows)
{
    // Sorting has to come first, because std::unique drops only neighbouring duplicates: 4, 1, 4
    // becomes 1, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// Picks one row, passes over skip rows, and so on. Selected rows 2, 5, 7, 9 with skip 1 give 2 and
// 7; a single row 3 among 10 pages with skip 2 gives 3, 6 and 9.
QList<qint64> VRL_everyNthRows(const QList<qint64>& selected, qint64 count, qint64 skip)
{
    if (count <= 0)
        return {};
    const QList<qint64> chosen = sortedUnique(selected);
    QList<qint64> domain;
    // Two or more selected rows are thinned out among themselves; with one or none, the walk
    // covers all rows from that row, or from 0, to the end.
    if (chosen.size() >= 2) {
        domain = chosen;
    } else {
        const qint64 start = chosen.isEmpty() ? 0 : chosen.first();
        for (qint64 row = start; row < count; ++row)
            domain.append(row);
    }
    // A negative skip counts as 0, which keeps the step at 1 or more and the loop below finite.
    const qint64 step = std::max<qint64>(skip, 0) + 1;
    QList<qint64> result;
    for (qint64 i = 0; i < domain.size(); i += step)
        result.append(domain.at(i));
    return result;
}

QList<qint64> VRL_invertedRows(const QList<qint64>& selected, qint64 count)
{
    // An empty selection stays empty instead of turning into all pages. Otherwise rows 1 and 3 of
    // 5 give 0, 2 and 4.
    if (selected.isEmpty() || count <= 0)
        return {};
    const QList<qint64> chosen = sortedUnique(selected);
    QList<qint64> result;
    for (qint64 row = 0; row < count; ++row)
        if (!std::binary_search(chosen.begin(), chosen.end(), row))
            result.append(row);
    return result;
}

VRL_PageListController::VRL_PageListController(PDFVarnelDocument* document, QObject* parent)
    : QObject(parent)
    , m_document(document)
{
}

VRL_PageListController::~VRL_PageListController()
{
    m_stopRequested = true;
}

void VRL_PageListController::nameAction(const QString& name) const
{
    plat::UndoManager* um = m_document ? m_document->undoManager() : nullptr;
    // While an undo or redo is running, the step keeps the name it has. Callers name a step after
    // making the change, so that there is a registered step to carry the name.
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(name);
}

void VRL_PageListController::setCanvas(plat::PDFView* canvas)
{
    m_canvas = canvas;
    if (!canvas || !m_document)
        return;
    // m_canvas is read when the signal arrives, not when it is connected, and a canvas that is
    // showing some other document is left alone.
    connect(m_document, &PDFVarnelDocument::pagesChanged, this, [this] {
        if (m_canvas && m_document && m_canvas->document() == m_document->sourcePDFDocument())
            m_canvas->layoutDocumentView();
    });
}

// ---- selection ------------------------------------------------------------------------------

qint64 VRL_PageListController::rowCount() const
{
    return m_document ? m_document->countOfPages() : 0;
}

QList<qint64> VRL_PageListController::selectedRows() const
{
    QList<qint64> rows;
    if (!m_selection)
        return rows;
    // Rows past the document's last page are dropped, so callers can use the result as page
    // indexes even if the selection is behind the document.
    const qint64 count = rowCount();
    for (const QModelIndex& index : m_selection->selectedRows())
        if (index.row() < count)
            rows.append(index.row());
    return sortedUnique(rows);
}

void VRL_PageListController::selectRows(const QList<qint64>& rows)
{
    if (!m_selection || !m_selection->model())
        return;
    const QAbstractItemModel* model = m_selection->model();
    QItemSelection selection;
    QModelIndex last;
    for (const qint64 row : sortedUnique(rows)) {
        if (row < 0 || row >= model->rowCount())
            continue;
        last = model->index(int(row), 0);
        // The whole row is selected, up to the last column, because
        // QItemSelectionModel::selectedRows reports only rows with every column selected.
        selection.select(last, model->index(int(row), model->columnCount() - 1));
    }
    // Replaces the old selection; an empty list, as deleteSelection passes, clears it.
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection just made. Since the rows are
    // sorted, the highest one becomes current, and paste looks at it to find its place.
    if (last.isValid())
        m_selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    emit selectionFeedbackChanged(selectionFeedback());
}

void VRL_PageListController::selectAllRows()
{
    if (!m_selection || !m_selection->model())
        return;
    const QAbstractItemModel* model = m_selection->model();
    const int rows = model->rowCount();
    // With no rows, the index of the last row would be -1, so an empty list is left as it is.
    if (rows == 0)
        return;
    // One range, however many pages.
    const QModelIndex last = model->index(rows - 1, 0);
    m_selection->select(QItemSelection(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    m_selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    emit selectionFeedbackChanged(selectionFeedback());
}

void VRL_PageListController::goToPage(qint64 index)
{
    if (!m_document)
        return;
    const auto page = m_document->objectInPagesAtIndex(index);
    if (page && m_canvas && m_canvas->document() == m_document->sourcePDFDocument())
        m_canvas->goToPage(page);
}

QString VRL_PageListController::selectionFeedback() const
{
    return VRL_DocumentStrings::pageSelectionFeedback(selectedRows().size(), rowCount());
}

// ---- blank pages -------------------------------------------------------------------------------

void VRL_PageListController::insertBlankPageAtIndex(qint64 index)
{
    if (!m_document || !m_document->sourcePDFDocument())
        return;
    const qint64 count = rowCount();
    // An index outside the list is pulled to the nearest end; index == count appends.
    index = std::clamp<qint64>(index, 0, count);
    auto page = VRL_PDFPage::create();
    // The new page takes its boxes from the page it is put before or, when appended, from the last
    // page, so it has the size of its surroundings.
    const auto neighbour = m_document->objectInPagesAtIndex(index < count ? index : count - 1);
    if (neighbour) {
        for (const auto box : { plat::PDFDisplayBox::Media, plat::PDFDisplayBox::Crop,
                 plat::PDFDisplayBox::Bleed, plat::PDFDisplayBox::Trim, plat::PDFDisplayBox::Art })
            page->setBoundsForBox(neighbour->boundsForBox(box), box);
    } else {
        // The paper of the print settings.
        QSizeF size = plat::PrintInfo().paperSize();
        // Used when the print settings give no usable paper size, so the page isn't created empty.
        if (size.isEmpty())
            size = QSizeF(612, 792);
        page->setBoundsForBox(QRectF(QPointF(0, 0), size), plat::PDFDisplayBox::Media);
    }
    page->finishSetup();
    m_document->insertObjectInPagesAtIndex(page, index);
    nameAction(text("Insert page"));
    selectRows({ index });
    goToPage(index);
}

void VRL_PageListController::addBlankPage()
{
    if (!m_document || !m_document->sourcePDFDocument())
        return;
    // Unlike insertBlankPageAtIndex, this copies no boxes from a neighbour; the page keeps those
    // it gets from its creation and setup.
    auto page = VRL_PDFPage::create();
    page->finishSetup();
    // Read before the insertion, when the row count is the index the new page will have.
    const qint64 index = rowCount();
    m_document->insertObjectInPagesAtIndex(page, index);
    nameAction(text("Add page"));
    selectRows({ index });
}

// ---- moves and copies ---------------------------------------------------------------------------

bool VRL_PageListController::moveRowsFromIndexes(const QList<qint64>& rowList, qint64 target)
{
    if (!m_document)
        return false;
    const QList<qint64> rows = sortedUnique(rowList);
    const qint64 count = rowCount();
    target = std::max<qint64>(target, 0);
    // The target is the row to insert before, in the numbering before the move. A target that is
    // itself being moved is refused, since it could not serve as an anchor.
    if (rows.isEmpty() || rows.first() < 0 || rows.last() >= count || rows.contains(target))
        return false;
    // Remembers the page and not its number, because taking pages out shifts the numbers. A target
    // at or past the end has no anchor and means the end.
    const auto anchor = target < count ? m_document->objectInPagesAtIndex(target) : nullptr;
    QList<std::shared_ptr<VRL_PDFPage>> moved;
    // Taken out from the highest row down, so the lower indexes still to be handled stay right.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        moved.append(m_document->objectInPagesAtIndex(*it));
        m_document->moveObjectOutOfPagesAtIndex(*it);
    }
    const auto pdf = m_document->sourcePDFDocument();
    // With rows 1 and 3 moved before row 6, the anchor now sits at 4, because two pages in front
    // of it are gone.
    qint64 at = anchor ? pdf->indexForPage(anchor.get()) : rowCount();
    if (at == plat::PDFNotFound)
        at = rowCount();
    // moved holds the pages in reverse, and each is inserted at the same place, pushing the
    // earlier ones back. In that example page 3 goes to 4, then page 1 goes to 4, which leaves 1
    // before 3 and selects rows 4 and 5.
    for (const auto& page : moved)
        m_document->moveObjectIntoPagesAtIndex(page, at);
    // Named once the move registered its steps (one event, one undo step).
    nameAction(rows.size() == 1 ? text("Move page") : text("Move pages"));
    QList<qint64> selection;
    for (qint64 i = 0; i < moved.size(); ++i)
        selection.append(at + i);
    selectRows(selection);
    goToPage(at);
    return true;
}

void VRL_PageListController::importDraggedRows(
    const QString& providerID, const QList<qint64>& rowList, qint64 insertRow, std::function<void(int)> done)
{
    VRL_AppServices* services = VRL_AppServices::shared();
    auto* source
        = services ? qobject_cast<PDFVarnelDocument*>(services->documentWithSessionID(providerID)) : nullptr;
    const QList<qint64> rows = sortedUnique(rowList);
    // One import at a time: a second request, a source that is no longer open or an empty list
    // reports 0 pages through done at once.
    if (!m_document || !source || rows.isEmpty() || m_importing) {
        if (done)
            done(0);
        return;
    }
    m_importing = true;
    m_stopRequested = false;
    // Either document or this controller may go away between two steps, so each step tests these
    // pointers again on the main thread.
    QPointer<VRL_PageListController> self(this);
    QPointer<PDFVarnelDocument> from(source);
    const qint64 first = std::clamp<qint64>(insertRow, 0, rowCount());
    plat::Dispatch::longJob([self, from, rows, first, done] {
        // Every read of the documents and every change runs on the main
        // thread, one page per step, so the window redraws between pages.
        bool open = false;
        // All pages go into one undo group, and open records that it was really begun. The locals
        // are captured by reference and read right after the call, so each mainSync has to finish
        // before the job goes on.
        plat::Dispatch::mainSync([&] {
            if (!self || !self->m_document)
                return;
            if (plat::UndoManager* um = self->m_document->undoManager()) {
                um->beginUndoGrouping();
                open = true;
            }
        });
        int copied = 0;
        for (const qint64 row : rows) {
            bool stop = false;
            plat::Dispatch::mainSync([&] {
                if (!self || !self->m_document || !from) {
                    stop = true;
                    return;
                }
                // A row that is no page of the source is passed over.
                const auto page = from->objectInPagesAtIndex(row);
                if (page) {
                    // The place follows the number copied and not the row, so a row that is passed
                    // over leaves no gap. With first = 5 and rows 0, 1, 9, if row 1 has no page,
                    // row 9 lands at 6.
                    self->m_document->insertObjectInPagesAtIndex(page->copy(), first + copied);
                    ++copied;
                }
                // The stop flag is looked at after the page is in, so a stopped import keeps the
                // pages copied so far.
                stop = self->m_stopRequested.load();
            });
            if (stop)
                break;
        }
        plat::Dispatch::mainSync([&] {
            // The group is closed only if it was opened, keeping begin and end paired, and it is
            // named while still open. If nothing was copied, it gets no name.
            if (self && self->m_document && open) {
                if (plat::UndoManager* um = self->m_document->undoManager()) {
                    if (copied > 0)
                        um->setActionName(text("Dragged rows drop"));
                    um->endUndoGrouping();
                }
            }
            if (self) {
                QList<qint64> selection;
                for (qint64 i = 0; i < copied; ++i)
                    selection.append(first + i);
                if (copied > 0)
                    self->selectRows(selection);
                self->m_importing = false;
            }
            // Runs on the main thread even if the controller is gone by then, so a caller waiting
            // for the count still gets it.
            if (done)
                done(copied);
        });
    });
}

// ---- drags -------------------------------------------------------------------------------------------

QMimeData* VRL_PageListController::mimeDataForRows(const QList<qint64>& rowList) const
{
    const QList<qint64> rows = sortedUnique(rowList);
    auto* data = new plat::LazyMimeData;
    // With nothing to drag, the caller gets an object without data, not null.
    if (!m_document || rows.isEmpty())
        return data;
    QList<int> rowInts;
    for (const qint64 row : rows)
        rowInts.append(int(row));
    const QByteArray token = plat::Pasteboard::processToken();
    const QByteArray session = m_document->sessionID().toUtf8();
    plat::Pasteboard pasteboard(static_cast<QMimeData*>(data));
    // Three parts joined by newlines: process token, session and encoded rows. draggedRows expects
    // exactly three parts, so none of them may contain a newline, and any change of the layout has
    // to be made in both places.
    pasteboard.setData(
        VRL_MovedPagesRowsType, token + '\n' + session + '\n' + plat::DropHelper::encodeRows(rowInts));
    // This type carries no rows and is filled when asked for. acceptDrop tests for its presence
    // and then takes the rows from the type set above.
    const QString externalMime = plat::Pasteboard::mimeTypesFor(VRL_ExternalDragPagesRowsType).value(0);
    data->setProvider(externalMime, [token, session] { return token + '\n' + session; });
    QPointer<const VRL_PageListController> self(this);
    // The file name is fixed now, but the pages are read by row when the file is requested; if the
    // controller has gone by then, the promise reports failure.
    data->setPromisedFile(exportFileNameForRows(rows),
        plat::Paths::tempFolder(QStringLiteral("com.Ostrelle.PDFVarnel")), [self, rows](const QString& path) {
            QString reason;
            return self && self->exportRowsToFile(rows, path, &reason);
        });
    return data;
}

QList<qint64> VRL_PageListController::draggedRows(const QMimeData* data, qint64 limit, QString* sessionID)
{
    if (!data)
        return {};
    const QByteArray bytes = plat::Pasteboard(data).data(VRL_MovedPagesRowsType);
    const QList<QByteArray> parts = bytes.split('\n');
    // The token ties the rows to the running process: a session and row numbers from another
    // process would have no meaning here.
    if (parts.size() != 3 || parts.at(0) != plat::Pasteboard::processToken())
        return {};
    // The limit is capped before it is narrowed, so a large qint64 can't overflow the int.
    const QList<int> rows = plat::DropHelper::decodeRows(parts.at(2), int(std::min<qint64>(limit, 1 << 24)));
    // Written only once the data has been accepted; after an early return the caller's string is
    // unchanged.
    if (sessionID)
        *sessionID = QString::fromUtf8(parts.at(1));
    return QList<qint64>(rows.begin(), rows.end());
}

bool VRL_PageListController::acceptDrop(const QMimeData* data, qint64 row, bool fromThisList)
{
    if (!m_document || !data)
        return false;
    row = std::max<qint64>(row, 0);
    QString session;
    // A drag within the list moves pages and never falls through to an import. It has to name this
    // document's session, and a move that is refused, such as a drop on one of the dragged rows,
    // beeps.
    if (fromThisList) {
        const QList<qint64> rows = draggedRows(data, rowCount(), &session);
        if (rows.isEmpty() || session != m_document->sessionID())
            return false;
        if (!moveRowsFromIndexes(rows, row)) {
            plat::Beep::play();
            return false;
        }
        return true;
    }
    if (plat::Pasteboard(data).hasType(VRL_ExternalDragPagesRowsType)) {
        // The source's rows are checked against the source when copied.
        const QList<qint64> rows = draggedRows(data, 1 << 24, &session);
        // Rows of another open document are copied in. True means that the request was handed on,
        // not that pages have arrived, since the copying goes on in the background. Data naming
        // this same document is not imported here and goes on to the file check.
        if (!rows.isEmpty() && !session.isEmpty() && session != m_document->sessionID()) {
            importDraggedRows(session, rows, row);
            return true;
        }
    }
    const QStringList paths = plat::DropHelper::expandedFilePaths(data);
    if (paths.isEmpty())
        return false;
    return importFilesAtIndex(paths, row);
}

bool VRL_PageListController::importFilesAtIndex(const QStringList& paths, qint64 index)
{
    // The files go through the document's import, as Insert Document's do:
    // PDFs, images, text and word-processor files, with its progress, its
    // one undo step and its report of what could not be imported.
    VRL_DocumentCommands* commands = VRL_DocumentCommands::install(m_document);
    return commands && commands->importFiles(paths, index);
}

// ---- page clipboard ---------------------------------------------------------------------------------

QList<std::shared_ptr<VRL_PDFPage>> VRL_PageListController::clipboardPages()
{
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    VRL_AppServices* services = VRL_AppServices::shared();
    if (!services)
        return pages;
    // The pages themselves are held in this cache, and the pasteboard carries just a marker for
    // them. Entries that aren't pages, or are null, are passed over.
    for (const QVariant& item : services->pasteBoardCache())
        if (item.canConvert<std::shared_ptr<VRL_PDFPage>>())
            if (auto page = item.value<std::shared_ptr<VRL_PDFPage>>())
                pages.append(page);
    return pages;
}

void VRL_PageListController::copy()
{
    VRL_AppServices* services = VRL_AppServices::shared();
    if (!m_document || !services)
        return;
    plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.setMarker(VRL_PDFPagePasteboardType);
    QVariantList cache;
    // Copies are stored, so later edits or the removal of the originals, as in cut, don't reach
    // the clipboard.
    for (const qint64 row : selectedRows())
        if (const auto page = m_document->objectInPagesAtIndex(row))
            cache.append(QVariant::fromValue(page->copy()));
    services->setPasteBoardCache(cache);
}

void VRL_PageListController::deleteSelection()
{
    const QList<qint64> rows = selectedRows();
    if (!m_document || rows.isEmpty()) {
        plat::Beep::play();
        return;
    }
    // Removed from the highest row down: with rows 1 and 3, removing 1 first would make 3 point at
    // the page after the one meant.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_document->removeObjectFromPagesAtIndex(*it);
    nameAction(rows.size() == 1 ? text("Remove page") : text("Remove pages"));
    selectRows({});
}

void VRL_PageListController::cut()
{
    // Counted before the deletion, which clears the selection; the name chosen at the end needs
    // the number.
    const qint64 n = selectedRows().size();
    if (n == 0) {
        plat::Beep::play();
        return;
    }
    copy();
    deleteSelection();
    // Named again here, because deleteSelection has just called the step a removal.
    nameAction(n == 1 ? text("Cut page") : text("Cut pages"));
}

bool VRL_PageListController::canPaste() const
{
    const plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    return pasteboard.hasOwnMarker(VRL_PDFPagePasteboardType)
        || pasteboard.hasType(plat::PasteboardType::Image);
}

// Inserts a fresh copy of each page, so the same clipboard can be pasted repeatedly without two
// rows sharing one page. The callers make sure that m_document is set.
void VRL_PageListController::insertCopiesAt(const QList<std::shared_ptr<VRL_PDFPage>>& pages, qint64 row)
{
    for (qint64 i = 0; i < pages.size(); ++i)
        m_document->insertObjectInPagesAtIndex(pages.at(i)->copy(), row + i);
}

void VRL_PageListController::paste()
{
    if (!m_document || !m_document->sourcePDFDocument() || !canPaste())
        return;
    // Before the row last chosen, else at the end.
    const QList<qint64> selected = selectedRows();
    qint64 row = rowCount();
    if (!selected.isEmpty()) {
        const QModelIndex current = m_selection ? m_selection->currentIndex() : QModelIndex();
        // The current row counts only if it is selected. With rows 2 and 5 selected and 2 current,
        // the pages go before 2; with some other row current, they go before 5.
        row = current.isValid() && selected.contains(current.row()) ? current.row() : selected.last();
    }
    plat::Pasteboard& pasteboard = plat::Pasteboard::general();
    // Copied pages win over an image when the pasteboard offers both. A marker whose cache holds
    // no pages beeps and doesn't fall back to the image.
    if (pasteboard.hasOwnMarker(VRL_PDFPagePasteboardType)) {
        const QList<std::shared_ptr<VRL_PDFPage>> pages = clipboardPages();
        if (pages.isEmpty()) {
            plat::Beep::play();
            return;
        }
        insertCopiesAt(pages, row);
        QList<qint64> rows;
        for (qint64 i = 0; i < pages.size(); ++i)
            rows.append(row + i);
        selectRows(rows);
        goToPage(row);
        nameAction(pages.size() == 1 ? text("Paste page") : text("Paste pages"));
        return;
    }
    const QImage image = pasteboard.image();
    if (image.isNull())
        return;
    auto page = VRL_PDFPage::fromImage(image);
    if (!page)
        return;
    page->finishSetup();
    page->setPrivSourceName(text("Pasted Image"));
    m_document->insertObjectInPagesAtIndex(page, row);
    nameAction(text("Paste image as page"));
}

void VRL_PageListController::duplicate()
{
    const QList<qint64> rows = selectedRows();
    if (!m_document || rows.isEmpty()) {
        // The clipboard keeps what it held.
        plat::Beep::play();
        return;
    }
    // Works through the page clipboard, so whatever was there is replaced by the duplicated pages.
    copy();
    // The copies go in as one block after the last selected row: for rows 1 and 4 they land at 5
    // and 6, and those become the selection.
    const qint64 after = rows.last() + 1;
    insertCopiesAt(clipboardPages(), after);
    QList<qint64> selection;
    for (qint64 i = 0; i < rows.size(); ++i)
        selection.append(after + i);
    selectRows(selection);
    goToPage(after);
    nameAction(rows.size() == 1 ? text("Duplicate page") : text("Duplicate %1 pages").arg(rows.size()));
}

// ---- reordering, labels and names ---------------------------------------------------------------------

void VRL_PageListController::undoableReversePagesWithIndexes(const std::set<qint64>& indexes)
{
    // Reversing fewer than two pages would change nothing. The set hands out its indexes in
    // ascending order, so the pages are collected in document order.
    if (!m_document || indexes.size() < 2)
        return;
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    for (const qint64 i : indexes)
        if (const auto page = m_document->objectInPagesAtIndex(i))
            pages.append(page);
    // The document's reversal registers itself over the same positions.
    m_document->reverseOrderOfPagesInArray(pages);
    nameAction(text("Reverse Selected Pages"));
    m_document->layoutDocumentView();
    // The positions stay selected, not the pages that used to be there; the same rows now show
    // them in reverse.
    selectRows(QList<qint64>(indexes.begin(), indexes.end()));
}

void VRL_PageListController::reverseSelectedPages()
{
    const QList<qint64> rows = selectedRows();
    undoableReversePagesWithIndexes(std::set<qint64>(rows.begin(), rows.end()));
}

bool VRL_PageListController::relabelSelectedPages(
    int style, const QString& startValue, const QString& prefix, const QString& suffix, bool incorporate)
{
    const QList<qint64> rows = selectedRows();
    if (!m_document || rows.isEmpty())
        return false;
    VRL_relabelPagesAtIndexes(*m_document, rows, style, startValue, prefix, suffix, incorporate);
    return true;
}

void VRL_PageListController::renameSourceOfSelectedPages(const QString& name)
{
    const QList<qint64> rows = selectedRows();
    if (!m_document || rows.isEmpty())
        return;
    for (const qint64 row : rows)
        if (const auto page = m_document->objectInPagesAtIndex(row))
            page->setSourceName(name);
    nameAction(rows.size() == 1 ? text("Rename source") : text("Rename sources"));
}

void VRL_PageListController::sortPagesByColumn(int column, bool ascending)
{
    // Column 0 has no sort key. Column 1 sorts by source name, and any other column by label.
    if (!m_document || column == 0)
        return;
    m_document->sortPagesByKey(
        column == 1 ? QStringLiteral("sourceName") : QStringLiteral("label"), ascending);
}

// ---- selection commands ---------------------------------------------------------------------------------

void VRL_PageListController::selectAlternatingPages()
{
    selectRows(VRL_alternatingRows(selectedRows(), rowCount()));
}

void VRL_PageListController::selectEveryNthPage(qint64 skip)
{
    selectRows(VRL_everyNthRows(selectedRows(), rowCount(), skip));
}

void VRL_PageListController::invertPageSelection()
{
    selectRows(VRL_invertedRows(selectedRows(), rowCount()));
}

// ---- export of rows
// ----------------------------------------------------------------------------------------

bool VRL_PageListController::exportRowsToFile(
    const QList<qint64>& rows, const QString& path, QString* reason) const
{
    if (!m_document) {
        if (reason)
            *reason = text("The document is closed.");
        return false;
    }
    auto pdf = std::make_shared<VRL_PDFDocument>();
    // The file follows the page order of the document, whatever order the rows were given in.
    for (const qint64 row : sortedUnique(rows)) {
        const auto page = m_document->objectInPagesAtIndex(row);
        if (!page)
            continue;
        // A page left out would go unnoticed in the dropped file: the export fails instead.
        const auto copy = page->copy();
        // Inserting at the current page count appends. The first page that can't be copied ends
        // the export before anything is written, and the message counts pages from 1.
        if (!copy || !pdf->insertPage(copy, pdf->pageCount()).ok()) {
            if (reason)
                *reason = text("Page %1 could not be copied.").arg(row + 1);
            return false;
        }
    }
    if (pdf->pageCount() == 0) {
        if (reason)
            *reason = text("You first need to select pages to export.");
        return false;
    }
    // The pages draw the document's own content (watermarks, labels) into the file.
    pdf->setDelegate(m_document);
    const bool ok = m_document->writePDFDocument(*pdf, path, reason);
    // The delegate is needed just for the writing and is taken off on success and failure alike.
    pdf->setDelegate(nullptr);
    return ok;
}

// Builds the name from the first page's source name, or the document's display name if that is
// empty, plus page numbers counted from 1. Rows 2, 3 and 6 of a source "Report" give "Report
// 3-7.pdf", the span from first to last even with gaps; row 2 alone gives "Report 3.pdf".
QString VRL_PageListController::exportFileNameForRows(const QList<qint64>& rowList) const
{
    const QList<qint64> rows = sortedUnique(rowList);
    if (!m_document || rows.isEmpty())
        return {};
    const auto page = m_document->objectInPagesAtIndex(rows.first());
    QString name = page ? page->sourceName() : QString();
    if (name.isEmpty())
        name = m_document->displayName();
    name += QStringLiteral(" %1").arg(rows.first() + 1);
    if (rows.size() > 1)
        name += QStringLiteral("-%1").arg(rows.last() + 1);
    return plat::LazyMimeData::safeFileName(name + QStringLiteral(".pdf"));
}
