/*
 * Shows and edits where the selected outline item leads: a page, point and zoom of this document,
 * or the address of a file, web page or mail recipient. A selection change fills the fields from
 * the item. Typing waits in the messenger, then the fields are read back as a new action or
 * destination. Typed text, stepper clicks, a new link type and a point captured on the canvas end
 * in changeTarget, which registers the inverse with the undo manager before it changes the item.
 * Undo and redo run through the same method and refill the fields.
 */
#include "outlines/OutlineDestinationEditor.h"

#include "canvas/CanvasTypes.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentStrings.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/PushbackMessenger.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/OutlineListModel.h"
#include "outlines/OutlineStrings.h"
#include "outlines/OutlineView.h"
#include "platform/base/Beep.h"
#include "platform/base/SystemSound.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/UndolessLineEdit.h"
#include "platform/ui/Workspace.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

using VRL_DocumentStrings::undoingOrRedoing;
using VRL_OutlineStrings::localized;

namespace {

// Each placeholder is a complete address of its kind, so an item given one is recognised by
// kindFor as that kind when it is selected again.
const QUrl kPlaceholderWebAddress(QStringLiteral("http://www.example.com"));
const QUrl kPlaceholderMailAddress(QStringLiteral("mailto:someone@example.com"));

// Addresses of the web (secure ones as well).
bool isWebScheme(const QString& scheme)
{
    // The comparison is case sensitive, so callers pass the lower-case result of schemeOf.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp") || scheme == QLatin1String("ftps");
}

// A null action matches no type, so callers may pass an item's action without checking it first.
bool isExactly(const std::shared_ptr<plat::PDFAction>& action, const char* type)
{
    return action && action->type() == QLatin1String(type);
}

QString schemeOf(const QUrl& url)
{
    return url.scheme().toLower();
}

// The URL of an outline's URL action (invalid for any other).
QUrl urlOf(const plat::PDFOutline& outline)
{
    // The cast gives null for a missing action as well as for one of another class, and both end
    // in the invalid URL.
    const auto action = outline.action();
    if (auto* url = dynamic_cast<const plat::PDFActionURL*>(action.get()))
        return url->url();
    return {};
}

// A leading tilde is the home folder.
QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) drops the tilde and keeps the slash: with the home folder /home/u, "~/a.pdf" becomes
    // "/home/u/a.pdf". A form such as "~name/a.pdf" matches neither test and comes back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The number at the start of a text ("12.5pt" reads 12.5); 0 when none.
double leadingNumber(const QString& text)
{
    // Digits before the point are optional, so ".5" reads 0.5 and "-3 mm" reads -3, while "12."
    // reads 12. Text that starts with anything else, such as "pt 12", has no match and gives 0.
    // The expression is static so that it is built once.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// May be null when there are no shared services. coordinateString and fieldValue then fall back to
// plain numbers, so both directions have to keep handling that case.
const TQMetricsFormatter* lengthFormatter()
{
    VRL_AppServices* services = VRL_AppServices::shared();
    return services ? services->metricsFormatter() : nullptr;
}

} // namespace

// The widgets must exist before the connections and the first fillFromSelection, which write into
// them. Without a list the editor is built but stays unconnected to any selection, model or
// canvas.
VRL_OutlineDestinationEditor::VRL_OutlineDestinationEditor(
    VRL_PDFOutlineView* list, std::shared_ptr<QPPushbackClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
    , m_document(list ? list->document() : nullptr)
{
    setObjectName(QStringLiteral("outlineEditorBox"));
    // The editor is the messenger's target, and its parent too: the
    // messenger and its pending typing go with the editor.
    m_typing = new QPPushbackMessenger(this, std::move(clock));
    m_typing->setParent(this);
    m_typing->setDelay(0.5);
    buildInterface();
    // Undo and Redo chosen while typing still waits: the typing becomes its
    // change first, which Undo then takes back.
    if (m_document && m_document->undoManager())
        connect(m_document->undoManager(), &plat::UndoManager::undoOrRedoRequested, this,
            [this] { m_typing->flush(); });
    if (!list)
        return;
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { fillFromSelection(); });
    // A selection model that is cleared by a model reset emits no selectionChanged, so the enabled
    // states need this connection of their own.
    connect(list->outlineModel(), &QAbstractItemModel::modelReset, this, [this] { updateEnabledStates(); });
    if (auto* canvas = qobject_cast<VRL_PDFView*>(list->canvas()))
        connect(canvas, &VRL_PDFView::linkDestinationCaptured, this,
            [this](int capture, QPointF point, std::shared_ptr<plat::PDFPage> page) {
                // The canvas reports captures for other purposes through the same signal. Only one
                // meant for outlines counts, and only while this editor waits for a point, which a
                // set m_editedOutline tells.
                if (capture == VRLLinkDestinationCaptureOutline && m_editedOutline)
                    endGettingLinkDestinationWithPoint(point, page);
            });
    fillFromSelection();
}

VRL_OutlineDestinationEditor::~VRL_OutlineDestinationEditor() = default;

void VRL_OutlineDestinationEditor::buildInterface()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    m_typeLabel = new QLabel(localized("Type:"));
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("linkTypePopupButton"));
    // The position in this list is used as the kind: changeLinkType gets the index and
    // fillFromSelection sets it from kindFor. The order must therefore match LocalPDFPage,
    // WebAddress, File and EmailAddress as those constants are numbered.
    for (const char* item : { "Local PDF Page", "Web Address", "File", "Email Address" })
        m_kind->addItem(localized(item));
    // What is typed here changes the outline in the document's history:
    // the fields keep no undo of their own, and Undo and Redo, chosen or
    // pressed in them, take back or make again the document's steps.
    const auto field = [this](const char* name) {
        QLineEdit* edit = new plat::UndolessLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_page = field("targetPageTextField");
    m_x = field("targetPointXTextField");
    m_y = field("targetPointYTextField");
    m_zoom = field("destinationZoomFactorTextField");
    m_url = field("targetURLTextField");
    m_xStepper = new plat::Stepper;
    m_yStepper = new plat::Stepper;
    for (plat::Stepper* s : { m_xStepper, m_yStepper }) {
        s->setRange(-1, 99999);
        s->setIncrement(1);
    }
    m_getDestination = new QPushButton(localized("Get Destination"));
    m_getDestination->setObjectName(QStringLiteral("getDestinationButton"));
    m_test = new QPushButton(localized("Test"));
    m_test->setObjectName(QStringLiteral("testDestinationButton"));

    // r is the current grid row, and the last widget placed in a row advances it. After the
    // buttons it names an empty row, which takes the spare height and keeps the fields together at
    // the top.
    int r = 0;
    grid->addWidget(m_typeLabel, r, 0);
    grid->addWidget(m_kind, r++, 1, 1, 4);
    grid->addWidget(new QLabel(localized("Page:")), r, 0);
    grid->addWidget(m_page, r++, 1, 1, 4);
    grid->addWidget(new QLabel(localized("Target Coordinates on Page")), r++, 0, 1, 5);
    grid->addWidget(new QLabel(localized("X:")), r, 0);
    grid->addWidget(m_x, r, 1);
    grid->addWidget(m_xStepper, r, 2);
    grid->addWidget(new QLabel(localized("Y:")), r, 3);
    grid->addWidget(m_y, r, 4);
    grid->addWidget(m_yStepper, r++, 5);
    grid->addWidget(new QLabel(localized("Destination Zoom:")), r, 0, 1, 2);
    grid->addWidget(m_zoom, r++, 2, 1, 3);
    grid->addWidget(new QLabel(localized("URL:")), r, 0);
    grid->addWidget(m_url, r++, 1, 1, 5);
    grid->addWidget(m_getDestination, r, 0, 1, 3);
    grid->addWidget(m_test, r++, 3, 1, 3);
    grid->setRowStretch(r, 1);
    // The two coordinates share the width and each shows a whole length
    // ("247.772 mm"): a narrower field showed only the end of its value.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    for (QLineEdit* coordinate : { m_x, m_y }) {
        const QMargins margins = coordinate->textMargins();
        coordinate->setMinimumWidth(coordinate->fontMetrics().horizontalAdvance(QStringLiteral("000.000 mm"))
            + margins.left() + margins.right() + 8);
    }

    // textEdited is emitted for the user's typing and not for setText, so filling the fields from
    // code starts no change of the outline.
    const auto typed = [this](QLineEdit* edit, int tag) {
        connect(edit, &QLineEdit::textEdited, this, [this, tag] { controlTextDidChange(tag); });
    };
    typed(m_page, PageTag);
    typed(m_x, XTag);
    typed(m_y, YTag);
    typed(m_zoom, ZoomTag);
    typed(m_url, URLTag);
    connect(m_xStepper, &plat::Stepper::stepped, this, [this](double v) { stepTargetPointValue(XTag, v); });
    connect(m_yStepper, &plat::Stepper::stepped, this, [this](double v) { stepTargetPointValue(YTag, v); });
    // activated comes from a choice by the user, not from setCurrentIndex, so showing an item's
    // kind does not change the item.
    connect(m_kind, &QComboBox::activated, this, [this](int index) { changeLinkType(index); });
    connect(m_getDestination, &QPushButton::clicked, this, [this] { startGettingLinkDestinationPoint(); });
    connect(m_test, &QPushButton::clicked, this, [this] { testDestination(); });
}

// ---- state ------------------------------------------------------------------------------------------

VRL_OutlinePtr VRL_OutlineDestinationEditor::selectedOutline() const
{
    if (!m_list)
        return nullptr;
    // With several rows selected the current one wins, provided its row is part of the selection.
    // The current index can stay on a row that has been deselected, and then the first selected
    // outline is taken, or null when there is none.
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid() && m_list->selectionModel()->isRowSelected(current.row(), current.parent()))
        return m_list->outlineModel()->outlineForIndex(current);
    const std::vector<VRL_OutlinePtr> selected = m_list->selectedOutlines();
    return selected.empty() ? nullptr : selected.front();
}

// Stricter than selectedOutline, which still names one item when several rows are selected. The
// fields are enabled for exactly one row.
bool VRL_OutlineDestinationEditor::selectionIsValidForEditing() const
{
    return m_list && m_list->selectionModel()->selectedRows().size() == 1;
}

// True for a target in another PDF file and for a URL action, the two whose address
// changeAddressFromField can replace. A page target has no address to edit.
bool VRL_OutlineDestinationEditor::selectionCanContainURL() const
{
    const VRL_OutlinePtr o = selectedOutline();
    const auto action = o ? o->action() : nullptr;
    return isExactly(action, "GoToR") || isExactly(action, "URI");
}

// The link type and Get Destination are only switched off here, never on. fillFromSelection
// enables them to suit the item and calls this afterwards, so that a multiple selection has the
// last word.
void VRL_OutlineDestinationEditor::updateEnabledStates()
{
    const bool editable = selectionIsValidForEditing();
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_page, m_x, m_y, m_zoom, m_xStepper, m_yStepper, m_test })
        w->setEnabled(editable);
    m_url->setEnabled(editable && selectionCanContainURL());
    if (!editable) {
        m_kind->setEnabled(false);
        m_getDestination->setEnabled(false);
    }
    emit selectionPropertiesChanged();
}

// Gives the link type for an item, or -1 when none of the four fits: no target at all, an action
// other than GoTo or URI (a page in another file included), or a URL with a scheme not handled
// here. An item without an action counts as a page target if its destination is valid.
int VRL_OutlineDestinationEditor::kindFor(const plat::PDFOutline& outline)
{
    const auto action = outline.action();
    if (!action)
        return outline.destination().isValid() ? LocalPDFPage : -1;
    if (isExactly(action, "GoTo"))
        return LocalPDFPage;
    if (!isExactly(action, "URI"))
        return -1;
    const QUrl url = urlOf(outline);
    const QString scheme = schemeOf(url);
    if (url.isLocalFile())
        return File;
    if (isWebScheme(scheme))
        return WebAddress;
    if (scheme == QLatin1String("mailto"))
        return EmailAddress;
    return -1;
}

QUrl VRL_OutlineDestinationEditor::urlForText(const QString& text, int kind)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (kind == File) {
        QString path = t;
        if (path.startsWith(QLatin1String("file://")))
            path = QUrl(path).toLocalFile();
        return QUrl::fromLocalFile(expandTilde(path));
    }
    // An address without a scheme is relative and is refused, so a bare host name, or an address
    // whose scheme is still being typed, does not reach the outline.
    const QUrl url(expandTilde(t), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}

// ---- filling ----------------------------------------------------------------------------------------

QString VRL_OutlineDestinationEditor::coordinateString(double points) const
{
    // An unspecified coordinate is shown as 0.
    // resetSelectedOutlineDestinationFromCurrentEditorValues reads 0 back as unspecified, so the
    // two must change together.
    if (plat::PDFDestination::isUnspecified(points))
        points = 0;
    if (const TQMetricsFormatter* formatter = lengthFormatter())
        return formatter->stringForObjectValue(QVariant(points));
    return QString::number(points, 'g', 6);
}

// Reads a coordinate the way coordinateString wrote it, through the formatter with its units. Text
// the formatter rejects, or any text when there is no formatter, gives its leading number, or 0.
double VRL_OutlineDestinationEditor::fieldValue(const QLineEdit* field) const
{
    if (const TQMetricsFormatter* formatter = lengthFormatter()) {
        QVariant value;
        QString error;
        if (formatter->getObjectValue(&value, field->text(), &error))
            return value.toDouble();
    }
    return leadingNumber(field->text());
}

void VRL_OutlineDestinationEditor::showPoint(const QPointF& point)
{
    m_x->setText(coordinateString(point.x()));
    m_y->setText(coordinateString(point.y()));
    // Shown from their start, whatever the field's width; the field being
    // typed in keeps its cursor at the end.
    for (QLineEdit* field : { m_x, m_y })
        if (!field->hasFocus())
            field->setCursorPosition(0);
    m_xStepper->setValue(plat::PDFDestination::isUnspecified(point.x()) ? 0 : point.x());
    m_yStepper->setValue(plat::PDFDestination::isUnspecified(point.y()) ? 0 : point.y());
}

// With pathOnly a local file is shown as a plain path, which urlForText accepts again for the File
// kind. Other URLs are shown whole, with percent-encoding decoded.
void VRL_OutlineDestinationEditor::showAddress(const QUrl& url, bool pathOnly)
{
    m_url->setText(pathOnly && url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyDecoded));
}

void VRL_OutlineDestinationEditor::fillFromDestination(const plat::PDFDestination& d)
{
    // A destination without a page, or with a page that is not a VRL_PDFPage, has no number to
    // show, so the page and coordinates are emptied.
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(d.page());
    if (!page) {
        m_page->clear();
        m_x->clear();
        m_y->clear();
        m_xStepper->setValue(0);
        m_yStepper->setValue(0);
        return;
    }
    m_page->setText(QString::number(page->userIndexInDocument()));
    showPoint(d.point());
    m_zoom->setText(QString::number(plat::PDFDestination::isUnspecified(d.zoom()) ? 0 : d.zoom()));
}

// Page and coordinates are emptied first because not every kind of target fills them: after a page
// target, a web address must not keep the old page number on show.
void VRL_OutlineDestinationEditor::fillFromSelection()
{
    m_filling = true;
    m_page->clear();
    m_x->clear();
    m_y->clear();
    m_xStepper->setValue(0);
    m_yStepper->setValue(0);
    const VRL_OutlinePtr o = selectedOutline();
    if (o) {
        m_kind->setEnabled(true);
        if (const auto action = o->action()) {
            m_getDestination->setEnabled(false);
            if (isExactly(action, "GoTo")) {
                m_kind->setCurrentIndex(LocalPDFPage);
                m_getDestination->setEnabled(true);
                m_url->clear();
                fillFromDestination(o->destination());
            } else if (auto* remote = dynamic_cast<const plat::PDFActionRemoteGoTo*>(action.get())) {
                // Its page and point, in the other file.
                m_page->setText(QString::number(remote->pageIndex() + 1));
                showPoint(remote->point());
                showAddress(remote->url(), true);
            } else if (isExactly(action, "URI")) {
                const int kind = kindFor(*o);
                if (kind >= 0)
                    m_kind->setCurrentIndex(kind);
                showAddress(urlOf(*o), kind == File);
                m_zoom->setText(QStringLiteral("0"));
            } else {
                m_kind->setEnabled(false);
            }
        } else if (o->destination().isValid()) {
            // A plain destination is a page target like a go-to action's.
            m_kind->setCurrentIndex(LocalPDFPage);
            m_getDestination->setEnabled(true);
            m_url->clear();
            fillFromDestination(o->destination());
        }
    }
    updateEnabledStates();
    m_filling = false;
}

// ---- typing -----------------------------------------------------------------------------------------

void VRL_OutlineDestinationEditor::controlTextDidChange(int tag)
{
    // Kept for the delayed rebuild, which needs to know whether the page or a coordinate was
    // edited. When several fields are edited within one wait, the last one decides.
    m_controlTextChangeSourceTag = tag;
    // A burst of keys makes one change (one step to undo), half a second
    // after the last.
    QPointer<VRL_OutlineDestinationEditor> self(this);
    // These four fields describe one place and share one key, so editing them in quick succession
    // leads to one rebuild that reads them all. The address has a key of its own because it builds
    // a different kind of target.
    if (tag == PageTag || tag == XTag || tag == YTag || tag == ZoomTag) {
        m_typing->push(QStringLiteral("rebuild"), [self] {
            if (self)
                self->resetSelectedOutlineDestinationFromCurrentEditorValues();
        });
        return;
    }
    m_typing->push(QStringLiteral("address"), [self] {
        if (self)
            self->changeAddressFromField();
    });
}

// Runs when the typing has paused. Text that gives no valid URL for the chosen link type ends here
// without a change, so a half-typed address leaves the item's target as it was.
void VRL_OutlineDestinationEditor::changeAddressFromField()
{
    const VRL_OutlinePtr o = selectedOutline();
    const QUrl url = urlForText(m_url->text(), m_kind->currentIndex());
    if (!o || !url.isValid())
        return;
    if (auto remote = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(o->action())) {
        // Another PDF file: the same page and point in the file named, as a
        // new action (the item's own one is what Undo puts back).
        auto changed = std::make_shared<plat::PDFActionRemoteGoTo>(*remote);
        changed->setURL(QUrl::fromLocalFile(expandTilde(m_url->text().trimmed())));
        undoableChangeOutline(o, changed, localized("Set outline destination to external file"));
        return;
    }
    undoableChangeOutline(
        o, std::make_shared<plat::PDFActionURL>(url), localized("Set outline destination to external file"));
}

// Builds the item's new target from the fields. A page field that is empty or not a number reads
// as 0 and stops here, so clearing it to type another number changes nothing.
void VRL_OutlineDestinationEditor::resetSelectedOutlineDestinationFromCurrentEditorValues()
{
    const qint64 n = m_page->text().trimmed().toLongLong();
    const VRL_OutlinePtr o = selectedOutline();
    if (n < 1 || !o || !m_document)
        return;
    const double xv = fieldValue(m_x), yv = fieldValue(m_y);
    // Zero and below mean unspecified, matching how showPoint displays such a coordinate. With X
    // at 0 and Y at 500, the destination fixes only the vertical position.
    const QPointF point(xv > 0 ? xv : plat::PDFUnspecified, yv > 0 ? yv : plat::PDFUnspecified);
    const auto action = o->action();
    // A plain destination is edited as the go-to action it stands for.
    if (isExactly(action, "GoTo") || (!action && o->destination().isValid())) {
        // The number typed counts from 1, so in a document of 10 pages 10 becomes index 9, and 11
        // is ignored without changing the item.
        if (n > m_document->countOfPages())
            return;
        const double zoom = leadingNumber(m_zoom->text());
        const auto page = m_document->objectInPagesAtIndex(n - 1);
        const plat::PDFDestination old = o->destination();
        // Another page keeps the view the item asks for (the whole page, its
        // width, a rectangle...); a point or zoom typed in sets that point.
        const plat::PDFDestination d = m_controlTextChangeSourceTag == PageTag && old.isValid()
            ? old.onPage(page)
            : plat::PDFDestination(page, point, zoom > 0 ? zoom : plat::PDFUnspecified);
        undoableChangeOutline(o, d,
            m_controlTextChangeSourceTag == PageTag ? localized("Change outline target page")
                                                    : localized("Change outline target point"));
        return;
    }
    if (auto* remote = dynamic_cast<const plat::PDFActionRemoteGoTo*>(action.get())) {
        // Undoable like every other edit of the target.
        // The page typed keeps the view of the other file's page; a point
        // typed in asks for that point.
        auto changed = std::make_shared<plat::PDFActionRemoteGoTo>(*remote);
        changed->setPageIndex(n - 1);
        if (m_controlTextChangeSourceTag != PageTag)
            changed->setPoint(point);
        undoableChangeOutline(o, changed, localized("Change outline target page"));
        return;
    }
    // The remaining targets, such as a web address, have no page to change. The beep tells so, and
    // the page field goes back to the item's own page, or to empty.
    plat::Beep::play();
    const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(o->destination().page());
    m_page->setText(page ? QString::number(page->userIndexInDocument()) : QString());
}

// A stepper click changes the item at once, without the wait that typing has. The page, the zoom
// and the other coordinate come from the item's present destination, not from the fields, and
// changeTarget then shows the new point in them.
void VRL_OutlineDestinationEditor::stepTargetPointValue(int tag, double value)
{
    const VRL_OutlinePtr o = selectedOutline();
    if (!o || !o->destination().isValid())
        return;
    const double v = float(value);
    const double coordinate = plat::Stepper::coordinateForValue(v);
    const plat::PDFDestination old = o->destination();
    QPointF p = old.point();
    if (tag == XTag)
        p.setX(coordinate);
    else if (tag == YTag)
        p.setY(coordinate);
    undoableChangeOutline(
        o, plat::PDFDestination(old.page(), p, old.zoom()), localized("Change outline target point"));
}

// ---- kind -------------------------------------------------------------------------------------------

void VRL_OutlineDestinationEditor::changeLinkType(int kind)
{
    const VRL_OutlinePtr o = selectedOutline();
    if (!o || !m_document)
        return;
    const QUrl url = urlOf(*o);
    const QString scheme = schemeOf(url);
    switch (kind) {
    case LocalPDFPage:
        // An item that has no valid destination, such as one with a web address, starts at the
        // first page. An empty document has no page to offer, so nothing is changed.
        if (!o->destination().isValid() && m_document->countOfPages() > 0)
            undoableChangeOutline(o, plat::PDFDestination(m_document->objectInPagesAtIndex(0)),
                localized("Set outline destination to local PDF page"));
        m_url->clear();
        break;
    case WebAddress:
        if (isWebScheme(scheme))
            break;
        undoableChangeOutline(o, std::make_shared<plat::PDFActionURL>(kPlaceholderWebAddress),
            localized("Set outline destination to web address"));
        showAddress(kPlaceholderWebAddress);
        break;
    case File: {
        if (url.isLocalFile())
            break;
        const QUrl file = QUrl::fromLocalFile(expandTilde(QStringLiteral("~/some.file")));
        undoableChangeOutline(o, std::make_shared<plat::PDFActionURL>(file),
            localized("Set outline destination to external file"));
        showAddress(file, true);
        break;
    }
    case EmailAddress:
        if (scheme == QLatin1String("mailto"))
            break;
        undoableChangeOutline(o, std::make_shared<plat::PDFActionURL>(kPlaceholderMailAddress),
            localized("Set outline destination to email address"));
        showAddress(kPlaceholderMailAddress);
        break;
    default:
        break;
    }
    updateEnabledStates();
}

// ---- the undoable changes ---------------------------------------------------------------------------

void VRL_OutlineDestinationEditor::changeTarget(const VRL_OutlinePtr& outline,
    const std::shared_ptr<plat::PDFAction>& action, const plat::PDFDestination& destination,
    const QString& undoName)
{
    plat::UndoManager* um = m_document->undoManager();
    if (um) {
        // The inverse gives back exactly the action or destination it had.
        const auto oldAction = outline->action();
        // Either the old action or the old destination is kept, never both, because the inverse
        // passes them back to this method, where a non-null action takes precedence.
        const plat::PDFDestination oldDestination
            = oldAction ? plat::PDFDestination() : outline->destination();
        // The inverse calls this method again, which registers the opposite step, and so undo
        // gives rise to redo. The guarded pointer is needed because the history belongs to the
        // document and can outlast the editor.
        QPointer<VRL_OutlineDestinationEditor> self(this);
        um->registerUndo(m_document, [self, outline, oldAction, oldDestination, undoName] {
            if (self)
                self->changeTarget(outline, oldAction, oldDestination, undoName);
        });
        um->setActionName(undoName);
    }
    if (action)
        outline->setAction(action);
    else
        outline->setDestination(destination);
    // Page targets show their point and bring the canvas to the place, so an edit can be seen at
    // once. A target in another file has only its point shown, since the canvas has no page of it
    // to go to.
    const bool replaying = undoingOrRedoing(um);
    const auto goTo = outline->action();
    if (!goTo || isExactly(goTo, "GoTo")) {
        showPoint(outline->destination().point());
        if (m_list && m_list->canvas() && outline->destination().isValid())
            m_list->canvas()->goToDestination(outline->destination());
    } else if (auto* remote = dynamic_cast<const plat::PDFActionRemoteGoTo*>(goTo.get())) {
        showPoint(remote->point());
    }
    // A full refill happens only on undo or redo, when the fields still hold the values being
    // taken back. In an ordinary edit it would rewrite the page, zoom or address while the user is
    // typing. A step for an item that is not selected must not fill the fields with the selected
    // item's place.
    if (replaying && outline == selectedOutline())
        fillFromSelection();
}

void VRL_OutlineDestinationEditor::undoableChangeOutline(
    const VRL_OutlinePtr& outline, const std::shared_ptr<plat::PDFAction>& action, const QString& undoName)
{
    if (outline && m_document)
        changeTarget(outline, action, {}, undoName);
}

void VRL_OutlineDestinationEditor::undoableChangeOutline(
    const VRL_OutlinePtr& outline, const plat::PDFDestination& destination, const QString& undoName)
{
    if (!outline || !m_document)
        return;
    // An outline with an action gets a go-to action to the destination.
    if (outline->action())
        changeTarget(outline, std::make_shared<plat::PDFActionGoTo>(destination), {}, undoName);
    else
        changeTarget(outline, nullptr, destination, undoName);
}

// ---- Test and Get Destination -----------------------------------------------------------------------

void VRL_OutlineDestinationEditor::testDestination()
{
    const VRL_OutlinePtr o = selectedOutline();
    if (o && m_list)
        m_list->followTarget(*o);
}

void VRL_OutlineDestinationEditor::startGettingLinkDestinationPoint()
{
    auto* canvas = m_list ? qobject_cast<VRL_PDFView*>(m_list->canvas()) : nullptr;
    const VRL_OutlinePtr o = selectedOutline();
    if (!canvas || !o)
        return;
    canvas->clearFocus();
    // The user may scroll far to find the target, so the scroll position is kept for
    // endGettingLinkDestinationWithPoint to restore.
    m_returnPoint = QPoint(canvas->horizontalScrollBar()->value(), canvas->verticalScrollBar()->value());
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureOutline);
    // The item is remembered here because the selection may change before the click; the captured
    // point goes to this item, not to the one selected by then.
    m_editedOutline = o;
    canvas->window()->raise();
    canvas->window()->activateWindow();
}

void VRL_OutlineDestinationEditor::endGettingLinkDestinationWithPoint(
    const QPointF& point, const std::shared_ptr<plat::PDFPage>& page)
{
    // Taken out of the member first, which ends the waiting state on every path: a later capture
    // finds m_editedOutline empty and is ignored by the connection made in the constructor.
    const VRL_OutlinePtr o = std::move(m_editedOutline);
    m_editedOutline.reset();
    auto* canvas = m_list ? qobject_cast<VRL_PDFView*>(m_list->canvas()) : nullptr;
    if (!o || !page || !m_document) {
        // A click between pages names no page: the target stays.
        plat::Beep::play();
        return;
    }
    undoableChangeOutline(o, plat::PDFDestination(page, point), localized("Set outline destination"));
    plat::SystemSound::play(QStringLiteral("Tink"));
    // This has to follow the change, because changeTarget moves the canvas to the new destination.
    // Restoring the scroll position earlier would be overridden by that move.
    if (canvas) {
        canvas->unsetCursor();
        canvas->horizontalScrollBar()->setValue(m_returnPoint.x());
        canvas->verticalScrollBar()->setValue(m_returnPoint.y());
    }
    // If another item has been selected meanwhile, the fields belong to that one and are left
    // alone.
    if (o == selectedOutline())
        fillFromSelection();
}
