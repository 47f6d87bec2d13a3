/*
 * Lists the annotations of one document in a table, edits the note of a single selected one, and
 * keeps table and canvas selections in step. refresh() is the hub: it rebuilds m_annotations from
 * the pages, and the model reads its cells from that vector on demand. Showing the panel,
 * switching document, the link checkbox and the document's undo notifications all lead there.
 * Selection travels both ways, so two flags stop echoes: m_selecting while code changes the rows,
 * m_selectingOnCanvas while rows are pushed to the canvas. Row numbers hold only until the next
 * refresh.
 */
#include "inspectors/AnnotationsInspector.h"

#include "canvas/CanvasTypes.h"
#include "canvas/DocumentCanvas.h"
#include "canvas/SelectionAnnouncer.h"
#include "canvas/VRL_PDFView.h"
#include "model/AnnotationExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString defaultText(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

// The English names of the type keys (the strings table translates them).
const QHash<QString, const char*>& typeNames()
{
    // The keys are what typeKeyFor() leaves of a class name, so the empty key stands for the plain
    // base class. Several classes may share one name, as both button keys do. The values double as
    // lookup keys for the translation, so changing one loses its translated text.
    static const QHash<QString, const char*> names {
        { QString(), "Annotation" },
        { QStringLiteral("Text"), "Note" },
        { QStringLiteral("FreeText"), "Text Box" },
        { QStringLiteral("Line"), "Line" },
        { QStringLiteral("Square"), "Rectangle" },
        { QStringLiteral("Circle"), "Oval" },
        { QStringLiteral("Ink"), "Freehand" },
        { QStringLiteral("Markup"), "Markup" },
        { QStringLiteral("Stamp"), "Stamp" },
        { QStringLiteral("AnnotationStamp"), "Stamp" },
        { QStringLiteral("Link"), "Link" },
        { QStringLiteral("TextWidget"), "Text Field" },
        { QStringLiteral("ButtonWidget"), "Button" },
        { QStringLiteral("ButtonWidget_WorkAround"), "Button" },
        { QStringLiteral("ChoiceWidget"), "Choice" },
    };
    return names;
}

} // namespace

// The rows read from the annotations whenever the table asks.
class VRL_AnnotationsTableModel : public QAbstractTableModel
{
public:
    explicit VRL_AnnotationsTableModel(VRL_AnnotationsInspector* panel)
        : QAbstractTableModel(panel)
        , m_panel(panel)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: a valid parent is a cell, and cells have no children. The count is read
        // live from the panel, so m_annotations must be replaced only through resetWith().
        return parent.isValid() ? 0 : int(m_panel->annotations().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = { "Page", "Type", "Author", "Modification Date" };
        return section >= 0 && section < 4 ? defaultText(titles[section]) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount({}))
            return {};
        const plat::PDFAnnotation& a = *m_panel->annotations().at(size_t(index.row()));
        switch (index.column()) {
        case 0: {
            // Page indexes start at 0, so index 0 shows as "1". An annotation without a page
            // leaves the cell empty.
            const auto page = a.page();
            return page ? QString::number(page->index() + 1) : QString();
        }
        case 1:
            return VRL_AnnotationsInspector::typeNameFor(a);
        case 2:
            return a.userName();
        case 3: {
            // Only the day is shown, in the user's short format; a missing or invalid date gives
            // an empty cell.
            const QDateTime date = a.modificationDate();
            return date.isValid() ? QLocale().toString(date.date(), QLocale::ShortFormat) : QString();
        }
        default:
            return {};
        }
    }
    // Replaces the rows by what change leaves.
    void resetWith(const std::function<void()>& change)
    {
        // The vector has to change between these two calls, so that views give up their old
        // indexes before the rows behind them go. The reset also clears the table's selection,
        // which is why refresh() saves it first.
        beginResetModel();
        change();
        endResetModel();
    }

private:
    VRL_AnnotationsInspector* m_panel;
};

VRL_AnnotationsInspector* VRL_AnnotationsInspector::shared()
{
    static QPointer<VRL_AnnotationsInspector> panel;
    if (!panel)
        panel = new VRL_AnnotationsInspector;
    return panel;
}

VRL_AnnotationsInspector::VRL_AnnotationsInspector(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("VRL_AnnotationsInspector"));
    // Closing only hides the panel, so shared() keeps returning the same one with its document and
    // settings.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_model = new VRL_AnnotationsTableModel(this);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setStyleSheet(QStringLiteral("QTableView { background: rgb(204, 211, 220); }"));
    layout->addWidget(m_table, 1);
    m_showLinksBox = new QCheckBox(defaultText("Show Link Annotations"));
    layout->addWidget(m_showLinksBox);
    m_note = new QLineEdit;
    m_status = new QLabel;
    layout->addWidget(m_status);
    layout->addWidget(m_note);
    resize(420, 360);

    // The selection model comes into being with setModel(), so this connection must follow it.
    // Changes made by code under m_selecting are not passed on to the canvas.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting)
            selectionChanged();
    });
    // clicked() comes from the user alone, not from setChecked(), so setShowLinkAnnotations() and
    // refresh() can set the box without being called back.
    connect(m_showLinksBox, &QCheckBox::clicked, this, [this](bool on) { setShowLinkAnnotations(on); });
    // textEdited() is not sent for setText() or clear(), so this follows typing only; the prompt
    // shows while the field is empty.
    connect(m_note, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_status->setVisible(text.isEmpty()); });
    connect(m_note, &QLineEdit::editingFinished, this, [this] { commitNote(); });
    // The callback finds the panel through shared() instead of capturing this. A hidden panel is
    // skipped because showEvent() refreshes it anyway.
    VRL_setAnnotationContentsRefresher([](plat::PDFAnnotation& a) {
        if (VRL_AnnotationsInspector* panel = VRL_AnnotationsInspector::shared(); panel->isVisible())
            panel->refreshContentsFieldForAnnotation(&a);
    });
    setActiveDocument(nullptr);
    refreshContentsFieldForAnnotation(nullptr);
}

VRL_AnnotationsInspector::~VRL_AnnotationsInspector()
{
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

QString VRL_AnnotationsInspector::typeKeyFor(const plat::PDFAnnotation& annotation)
{
    // A class name "PDFAnnotationFreeText" gives "FreeText", while "VRL_AnnotationStamp" loses
    // only its prefix and gives "AnnotationStamp"; that is why the name table holds both "Stamp"
    // and "AnnotationStamp".
    QString key = annotation.platformClassName();
    key.remove(QStringLiteral("PDFAnnotation"));
    key.remove(QStringLiteral("VRL_"));
    return key;
}

QString VRL_AnnotationsInspector::typeNameFor(const plat::PDFAnnotation& annotation)
{
    const auto it = typeNames().constFind(typeKeyFor(annotation));
    if (it == typeNames().constEnd())
        return QStringLiteral("???");
    return plat::tr("AnnotationUserVisibleTypeNames", it.value());
}

void VRL_AnnotationsInspector::setActiveDocument(PDFVarnelDocument* document)
{
    // Null is let through even when no document is set: the constructor relies on this to set the
    // first title and the empty list.
    if (document && document == m_document)
        return;
    // Drops the observers of the former document's undo manager before followDocument() adds new
    // ones; otherwise edits in a document no longer listed would still rebuild the list.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    disconnect(m_titleConnection);
    m_document = document;
    updateTitle();
    // A Save As renames the document.
    if (document)
        m_titleConnection
            = connect(document, &plat::Document::displayNameChanged, this, [this] { updateTitle(); });
    followDocument();
    refresh();
}

void VRL_AnnotationsInspector::updateTitle()
{
    setWindowTitle(defaultText("Annotations - %@")
                       .replace(QLatin1String("%@"),
                           m_document ? m_document->displayName() : defaultText("(No Document)")));
}

void VRL_AnnotationsInspector::followCanvas()
{
    // refresh() calls this each time, since the canvas of a document can appear or change after
    // the document was set. An unchanged canvas keeps its connection.
    VRL_PDFView* view = canvas();
    if (view == m_followedCanvas)
        return;
    disconnect(m_canvasConnection);
    m_followedCanvas = view;
    if (!view)
        return;
    // A selection made on the canvas shows in the list.
    m_canvasConnection
        = connect(VRL_SelectionAnnouncer::of(view), &VRL_SelectionAnnouncer::changed, this, [this] {
              // While selectionChanged() is filling the canvas selection, its half-built states
              // must not come back and alter the rows being read.
              if (!m_selectingOnCanvas && m_followedCanvas)
                  selectAnnotation(m_followedCanvas->activePageObject());
          });
}

void VRL_AnnotationsInspector::followDocument()
{
    if (!m_document)
        return;
    // Adds, removals, undo and redo of the document rebuild the list.
    plat::UndoManager* um = m_document->undoManager();
    // Passing the undo manager as the sender limits the notifications to this document. A hidden
    // panel ignores them and catches up in showEvent().
    auto& center = plat::NotificationCenter::defaultCenter();
    for (const QLatin1String name : { plat::names::UndoManagerDidCloseUndoGroup,
             plat::names::UndoManagerDidUndoChange, plat::names::UndoManagerDidRedoChange })
        center.addObserver(this, QString(name), um, [this](const plat::Notification&) {
            if (isVisible())
                refresh();
        });
}

void VRL_AnnotationsInspector::stopObservingDocument(PDFVarnelDocument* document)
{
    // Closing some other document leaves the list alone.
    if (document && document == m_document)
        setActiveDocument(nullptr);
}

void VRL_AnnotationsInspector::setShowLinkAnnotations(bool show)
{
    m_showLinks = show;
    m_showLinksBox->setChecked(show);
    refresh();
}

void VRL_AnnotationsInspector::refresh()
{
    // deleteSelected() sets this so that a run of removals ends in one rebuild.
    if (m_ignoreRefresh)
        return;
    followCanvas();
    // The rows selected before stay selected while their annotations are listed.
    std::vector<std::shared_ptr<plat::PDFAnnotation>> selected;
    // Kept as annotations, not row numbers, because rows shift: if row 0 is deleted, the
    // annotation from row 2 is found again at row 1.
    for (int row : selectedRows())
        selected.push_back(m_annotations.at(size_t(row)));
    // The box is enabled only once an annotation other than a link or popup turns up; with links
    // alone, switching them off would leave nothing to list.
    m_showLinksBox->setEnabled(false);
    std::vector<std::shared_ptr<plat::PDFAnnotation>> list;
    if (const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr) {
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            const auto page = pdf->pageAtIndex(i);
            if (!page)
                continue;
            for (const auto& a : page->annotations()) {
                const QString type = a->type();
                if (type == QLatin1String("Popup"))
                    continue;
                if (type == QLatin1String("Link")) {
                    if (m_showLinks)
                        list.push_back(a);
                    continue;
                }
                list.push_back(a);
                m_showLinksBox->setEnabled(true);
            }
        }
    }
    m_selecting = true;
    m_model->resetWith([&] { m_annotations = std::move(list); });
    m_selecting = false;
    if (m_annotations.empty() && !m_showLinks && m_document) {
        // A document of links alone lists its links.
        m_showLinks = true;
        m_showLinksBox->setChecked(true);
        // Runs at most once more, because m_showLinks is now true and the condition above fails.
        refresh();
        return;
    }
    QList<int> rows;
    for (const auto& a : selected)
        if (const auto it = std::find(m_annotations.begin(), m_annotations.end(), a);
            it != m_annotations.end())
            rows << int(it - m_annotations.begin());
    // Muted, since restoring rows would otherwise reselect them on the canvas and scroll it after
    // each edit.
    m_selecting = true;
    selectRows(rows);
    m_selecting = false;
    // The note field shows the one selected annotation, or the canvas's
    // active one; a deleted annotation's note goes with it.
    std::shared_ptr<plat::PDFAnnotation> shown;
    if (rows.size() == 1)
        shown = m_annotations.at(size_t(rows.first()));
    else if (VRL_PDFView* view = canvas())
        shown = view->activePageObject().annotation;
    refreshContentsFieldForAnnotation(shown.get());
}

VRL_PDFView* VRL_AnnotationsInspector::canvas() const
{
    return VRL_documentCanvas(m_document);
}

QList<int> VRL_AnnotationsInspector::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives no fixed order. Sorted, the rows follow the pages, and the last
    // one is the furthest into the document.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void VRL_AnnotationsInspector::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    // Each range spans columns 0 to 3, because the selection model's selectedRows() reports only
    // rows selected in every column. Rows out of range are passed over.
    for (int row : rows)
        if (row >= 0 && row < int(m_annotations.size()))
            selection.select(m_model->index(row, 0), m_model->index(row, 3));
    // With no valid rows the selection is empty, and this clears the table.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void VRL_AnnotationsInspector::selectionChanged()
{
    const QList<int> rows = selectedRows();
    std::shared_ptr<plat::PDFAnnotation> last;
    if (VRL_PDFView* view = canvas()) {
        // Restored on every way out of this block, so the canvas is listened to again afterwards.
        const QScopedValueRollback<bool> selecting(m_selectingOnCanvas, true);
        // The canvas selection is rebuilt from nothing, so deselecting the last row empties it
        // too.
        view->drainSelectedObjects();
        for (int row : rows) {
            // Inside the loop on purpose: clearing the rows does not switch the mode, and with
            // several rows only the first one can.
            if (view->viewMode() != VRLViewModeAnnotation)
                view->setViewMode(VRLViewModeAnnotation);
            PDFVarnelDocument::Selectable s;
            s.annotation = m_annotations.at(size_t(row));
            view->selectObject(s, false, false);
            last = s.annotation;
        }
        view->setNeedsDisplay(true);
        if (last && last->page()) {
            // Scrolling to the annotation; the link setting stays as it was.
            const bool ignoring = view->ignoreLinkAnnotations();
            view->setIgnoreLinkAnnotations(false);
            view->goToDestination(plat::PDFDestination(last->page(),
                QPointF(last->bounds().left(), last->bounds().bottom() + last->bounds().height())));
            view->setIgnoreLinkAnnotations(ignoring);
        }
    } else if (!rows.isEmpty()) {
        // Without a canvas there is nothing to select or scroll, but the note field still follows
        // the rows.
        last = m_annotations.at(size_t(rows.last()));
    }
    refreshContentsFieldForAnnotation(last.get());
}

void VRL_AnnotationsInspector::selectAnnotation(const PDFVarnelDocument::Selectable& object)
{
    // Muted because the choice came from the canvas; passing it back would select and scroll there
    // again.
    m_selecting = true;
    if (object.annotation) {
        const auto it = std::find(m_annotations.begin(), m_annotations.end(), object.annotation);
        // An annotation that is not listed, such as a link while links are hidden, leaves the rows
        // as they are.
        if (it != m_annotations.end()) {
            const int row = int(it - m_annotations.begin());
            selectRows({ row });
            m_table->scrollTo(m_model->index(row, 0));
        }
    } else {
        // An object without an annotation, such as a drawing object or an empty selection, clears
        // the rows.
        m_table->clearSelection();
    }
    m_selecting = false;
    const QList<int> rows = selectedRows();
    refreshContentsFieldForAnnotation(
        rows.size() == 1 ? m_annotations.at(size_t(rows.first())).get() : nullptr);
}

void VRL_AnnotationsInspector::refreshContentsFieldForAnnotation(plat::PDFAnnotation* annotation)
{
    // clear() sends no textEdited(), so the prompt has to be shown by hand here.
    m_note->clear();
    m_status->show();
    // The number of selected rows decides, not the argument: with none or several the field stays
    // empty and disabled whatever annotation is passed. With exactly one row, a null annotation is
    // treated like an empty note.
    const qsizetype selected = selectedRows().size();
    if (selected == 1) {
        m_note->setEnabled(true);
        const QString contents = annotation ? annotation->contents() : QString();
        if (!contents.isEmpty()) {
            m_note->setText(contents);
            m_status->clear();
            m_status->hide();
        } else {
            m_status->setText(defaultText("Enter text to add a note"));
        }
    } else {
        m_status->setText(
            defaultText(selected > 1 ? "Multiple annotations selected" : "No annotation selected"));
        m_note->setEnabled(false);
    }
}

void VRL_AnnotationsInspector::commitNote()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1 || !m_document)
        return;
    // This is a reference into m_annotations. Closing the undo group below can lead to refresh(),
    // which replaces that vector, so it must not be used after endUndoGrouping().
    const auto& a = m_annotations.at(size_t(rows.first()));
    const QString text = m_note->text();
    // editingFinished() also comes when the field merely loses focus; without this check each
    // visit would add an undo step that changes nothing.
    if (a->contents() == text)
        return;
    plat::UndoManager* um = m_document->undoManager();
    um->beginUndoGrouping();
    undoableSetContents(*a, text.isEmpty() ? QString() : text);
    um->setActionName(defaultText("Change annotation note text"));
    um->endUndoGrouping();
    m_status->setVisible(text.isEmpty());
}

void VRL_AnnotationsInspector::deleteSelected()
{
    // Holds back the refreshes the removals set off, so the rows keep their meaning until the loop
    // is done.
    m_ignoreRefresh = true;
    const QList<int> rows = selectedRows();
    // The copy keeps the annotations alive and in their places while they are taken from the
    // document.
    const auto removed = m_annotations;
    if (m_document)
        for (int row : rows)
            m_document->undoableRemoveAnnotation(removed.at(size_t(row)), rows.size() > 1);
    m_ignoreRefresh = false;
    refresh();
}

void VRL_AnnotationsInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Undo notifications are ignored while the panel is hidden, so the list may be out of date by
    // now.
    refresh();
}

void VRL_AnnotationsInspector::keyPressEvent(QKeyEvent* event)
{
    // While the note field has the focus these keys edit its text and must not delete annotations.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !m_note->hasFocus()) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}
