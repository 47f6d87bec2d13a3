/*
 * Lets the user fill in form fields on the pages of a view. focusField() makes a field the current
 * one and opens an editor over it if it holds text or choices; a button is focused without an
 * editor. What was typed goes through commitEditor() to setValueOn(), which writes the value,
 * refreshes the pages and registers the undo step; list picks and toggles take the same way at
 * once. The editor must be closed before m_focused changes, because commitEditor() writes to
 * m_focused. While it closes, m_ending holds off nested calls.
 */
#include "platform/pdfview/PDFFormFiller.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormEditors.h"
#include "platform/pdfview/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// The value of a button field with no widget on, as valueOf() reports it and write() takes it.
const QString kOff = QStringLiteral("Off");

QString editActionName()
{
    return plat::tr(kDefaultStringsTable, "Edit annotation");
}

// What the keyboard and mouse may change.
bool isFillable(const PDFAnnotationWidget& w)
{
    // Such fields are left out of the tab order and get no editor when clicked.
    if (w.isReadOnly() || !w.shouldDisplay())
        return false;
    // A push button has no value to fill in.
    if (auto* b = dynamic_cast<const PDFAnnotationButtonWidget*>(&w))
        return b->controlType() != PDFWidgetPushButtonControl;
    return dynamic_cast<const PDFAnnotationTextWidget*>(&w)
        || dynamic_cast<const PDFAnnotationChoiceWidget*>(&w);
}

Qt::Alignment alignmentOf(int pdfAlignment)
{
    switch (pdfAlignment) {
    case PDFTextAlignmentCenter:
        return Qt::AlignHCenter;
    case PDFTextAlignmentRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The field's font at the view's scale (an automatic size follows the field's height).
QFont editorFont(const PDFAnnotationWidget& w, double scale, double fieldHeight, bool multiline)
{
    QFont f = w.font();
    double points = f.pointSizeF();
    // Written as a negation so that 0, -1 (a font sized in pixels) and NaN all count as automatic.
    // A field 20 high gets 14 points, one 50 high is held at 24, and several lines get 12.
    if (!(points > 0))
        points = multiline ? 12 : std::clamp(fieldHeight * 0.7, 4.0, 24.0);
    // Points become view pixels by the scale: 14 points at 1.5 are 21 pixels. Qt needs a size of
    // at least 1.
    f.setPixelSize(std::max(1, int(std::lround(points * scale))));
    return f;
}

// The field's extent across its text (its width when the text runs up or
// down; a pop-up menu shown as a list: its value's row).
double heightAcrossText(const PDFAnnotationWidget& w)
{
    if (auto* choice = dynamic_cast<const PDFAnnotationChoiceWidget*>(&w); choice && choice->showsAsList())
        return choice->valueRowHeight();
    const QRectF r = w.bounds().normalized();
    auto* text = dynamic_cast<const PDFAnnotationTextWidget*>(&w);
    // The sum makes negative rotations work: -90 gives 90 and so the width, while 0 and 180 give
    // the height.
    return text && ((text->rotation() % 180) + 180) % 180 == 90 ? r.width() : r.height();
}

} // namespace

PDFFormFiller::PDFFormFiller(PDFView& view)
    : QObject(&view)
    , m_view(view)
{
}

PDFFormFiller::~PDFFormFiller() = default;

// ---- the view's side ---------------------------------------------------------------------------

UndoManager* PDFView::undoManager() const
{
    return m_undoManager;
}

void PDFView::setUndoManager(UndoManager* manager)
{
    m_undoManager = manager;
}

bool PDFView::focusNextPrevChild(bool next)
{
    // When the filler does not take the key, the focus moves on as in any other widget.
    if (m_forms && m_forms->focusedField() && m_forms->tab(next))
        return true;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- values ----------------------------------------------------------------------------------

QStringList PDFFormFiller::valueOf(const PDFAnnotationWidget& widget)
{
    if (auto* t = dynamic_cast<const PDFAnnotationTextWidget*>(&widget))
        return { t->stringValue() };
    if (auto* c = dynamic_cast<const PDFAnnotationChoiceWidget*>(&widget))
        return c->selectedValues();
    // The widgets of a button field share one value: the on-state of whichever is on, looked for
    // first here and then among the others.
    if (auto* b = dynamic_cast<const PDFAnnotationButtonWidget*>(&widget)) {
        if (b->state())
            return { b->onStateValue() };
        for (const auto& other : widget.otherWidgetsOfField())
            if (auto* ob = dynamic_cast<const PDFAnnotationButtonWidget*>(other.get()); ob && ob->state())
                return { ob->onStateValue() };
        return { kOff };
    }
    return {};
}

namespace {

// Tells the view about each page that shows a widget of the field. A page with several of them is
// reported once.
void refreshField(PDFView* view, const std::shared_ptr<PDFAnnotationWidget>& widget)
{
    if (!view)
        return;
    std::vector<std::shared_ptr<PDFPage>> pages;
    if (auto p = widget->page())
        pages.push_back(p);
    for (const auto& other : widget->otherWidgetsOfField())
        if (auto p = other->page(); p && std::find(pages.begin(), pages.end(), p) == pages.end())
            pages.push_back(p);
    for (const auto& p : pages)
        view->annotationsChangedOnPage(p);
}

// Takes a list in the form valueOf() returns, so that an old value can be written back unchanged.
void write(const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value)
{
    if (auto* t = dynamic_cast<PDFAnnotationTextWidget*>(widget.get())) {
        t->setStringValue(value.value(0));
    } else if (auto* c = dynamic_cast<PDFAnnotationChoiceWidget*>(widget.get())) {
        c->setSelectedValues(value);
    } else if (auto* b = dynamic_cast<PDFAnnotationButtonWidget*>(widget.get())) {
        // An empty list counts as off.
        const QString v = value.value(0, kOff);
        std::vector<PDFAnnotationButtonWidget*> group { b };
        const auto others = widget->otherWidgetsOfField();
        // A value other than off turns on the widget whose on-state has that name, which may not
        // be the one passed in. If none has it, the widget passed in is turned on.
        for (const auto& o : others)
            if (auto* ob = dynamic_cast<PDFAnnotationButtonWidget*>(o.get()))
                group.push_back(ob);
        if (v.isEmpty() || v == kOff) {
            // Whichever widget of the field is on goes off (the others follow).
            auto on = std::find_if(group.begin(), group.end(), [](auto* g) { return g->state() == 1; });
            (on != group.end() ? *on : b)->setState(0);
        } else {
            auto match
                = std::find_if(group.begin(), group.end(), [&](auto* g) { return g->onStateValue() == v; });
            (match != group.end() ? *match : b)->setState(1);
        }
    }
}

// The appearance a widget of a field showed before its value changed: the
// file's own (a check box's drawing of its states), or none.
struct FieldAppearance
{
    std::shared_ptr<PDFAnnotationWidget> widget;
    std::shared_ptr<PDFAnnotation::AppearanceSnapshot> kept;
    // Set when the widget had no appearance entry at all, so that undo can take away the one drawn
    // since. With no snapshot and this false, the appearance is left alone.
    bool heldNone = false;
};

// Has to be called before the value is written, as it records what each widget of the field shows
// at that moment.
std::vector<FieldAppearance> appearancesOfField(const std::shared_ptr<PDFAnnotationWidget>& widget)
{
    std::vector<FieldAppearance> out;
    const auto keep = [&](const std::shared_ptr<PDFAnnotationWidget>& w) {
        if (w)
            out.push_back({ w, w->appearanceSnapshot(), !w->holdsAppearanceEntry() });
    };
    keep(widget);
    for (const auto& other : widget->otherWidgetsOfField())
        keep(other);
    return out;
}

// An undone change of value shows the field as it was, not drawn anew.
void giveBackAppearances(const std::vector<FieldAppearance>& appearances)
{
    for (const FieldAppearance& a : appearances) {
        if (a.kept)
            a.widget->restoreAppearance(a.kept);
        else if (a.heldNone)
            a.widget->removeAppearanceWithoutRedrawing();
    }
}

// Writes a value with everything that belongs to it and returns whether it changed. It is a free
// function with guarded pointers, so an undo step can run after the view is gone.
bool setValueOn(QPointer<PDFView> view, QPointer<UndoManager> undo,
    const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value, const QString& name)
{
    // An equal value writes nothing and registers nothing, so leaving a field untouched makes no
    // undo step.
    const QStringList old = PDFFormFiller::valueOf(*widget);
    if (old == value)
        return false;
    const bool registering = undo && undo->isUndoRegistrationEnabled();
    // Taking the snapshots is left out when no undo step will use them.
    const std::vector<FieldAppearance> before
        = registering ? appearancesOfField(widget) : std::vector<FieldAppearance> {};
    write(widget, value);
    refreshField(view, widget);
    if (registering) {
        // Undoing calls setValueOn() again, which registers the opposite change and so makes the
        // redo step. The captured shared pointer keeps the widget alive as long as the step
        // exists. The field is refreshed a second time because its appearances change after the
        // value.
        undo->registerUndo(widget.get(), [view, undo, widget, old, name, before] {
            if (!setValueOn(view, undo, widget, old, name))
                return;
            giveBackAppearances(before);
            refreshField(view, widget);
        });
        // A step registered during undo or redo does not set the name again.
        if (!undo->isUndoing() && !undo->isRedoing())
            undo->setActionName(name);
    }
    return true;
}

} // namespace

bool PDFFormFiller::setValue(
    const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value, const QString& actionName)
{
    // A widget that no longer belongs to a page is refused.
    if (!widget || !widget->page())
        return false;
    return setValueOn(&m_view, m_view.undoManager(), widget, value, actionName);
}

bool PDFFormFiller::setValueOf(PDFView* view, UndoManager* undo,
    const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value, const QString& actionName)
{
    if (!widget || !widget->page())
        return false;
    return setValueOn(view, undo, widget, value, actionName);
}

void PDFFormFiller::toggle(const std::shared_ptr<PDFAnnotationWidget>& widget)
{
    auto* b = dynamic_cast<PDFAnnotationButtonWidget*>(widget.get());
    if (!b)
        return;
    // A radio button that is on stays on unless its group lets it go off.
    if (b->state() && b->controlType() == PDFWidgetRadioButtonControl && !b->allowsToggleToOff())
        return;
    // Goes through setValue() and not setState(), so that the change can be undone and the field's
    // other widgets are redrawn as well.
    setValue(widget, { b->state() ? kOff : b->onStateValue() }, editActionName());
}

// ---- tab order ---------------------------------------------------------------------------------

std::vector<std::shared_ptr<PDFAnnotationWidget>> PDFFormFiller::tabOrder(const PDFPage& page)
{
    // Starts with the fillable fields in the page's annotation order.
    std::vector<std::shared_ptr<PDFAnnotationWidget>> out;
    for (const auto& a : page.annotations())
        if (auto w = std::dynamic_pointer_cast<PDFAnnotationWidget>(a); w && isFillable(*w))
            out.push_back(std::move(w));
    // R sorts by rows and C by columns; with another value the annotation order stays.
    const char order = page.annotationTabOrder();
    // Page space has y upwards: a higher top comes first.
    auto byRows = [](const auto& a, const auto& b) {
        // With y upwards, bottom() of the normalized rectangle is the upper edge on the page.
        // Upper edges at 700.0 and 700.3 are within half a unit and count as one row, which is
        // then read from left to right.
        const QRectF ra = a->bounds().normalized(), rb = b->bounds().normalized();
        if (std::abs(ra.bottom() - rb.bottom()) > 0.5)
            return ra.bottom() > rb.bottom();
        return ra.left() < rb.left();
    };
    auto byColumns = [](const auto& a, const auto& b) {
        const QRectF ra = a->bounds().normalized(), rb = b->bounds().normalized();
        // Left edges within half a unit of each other make one column, read from the top down.
        if (std::abs(ra.left() - rb.left()) > 0.5)
            return ra.left() < rb.left();
        return ra.bottom() > rb.bottom();
    };
    // A stable sort leaves fields that compare equal in the annotation order.
    if (order == 'R')
        std::stable_sort(out.begin(), out.end(), byRows);
    else if (order == 'C')
        std::stable_sort(out.begin(), out.end(), byColumns);
    return out;
}

bool PDFFormFiller::tab(bool forward)
{
    if (m_ending)
        return true; // the editor closing hands the focus on: it stays with the view
    if (!m_focused)
        return false;
    auto doc = m_view.document();
    auto page = m_focused->page();
    if (!doc || !page)
        return false;
    // Stores what was typed. m_focused stays set and is the starting point of the search below.
    endEditing(true);
    const int count = doc->pageCount();
    qint64 index = doc->indexForPage(page.get());
    if (index == PDFNotFound)
        return false;
    auto fields = tabOrder(*page);
    auto it = std::find(fields.begin(), fields.end(), m_focused);
    // If the field is no longer in the list, the search starts before the first field when going
    // forward and behind the last when going back.
    long pos = it == fields.end() ? (forward ? -1 : long(fields.size())) : long(it - fields.begin());
    // At most one round through the document.
    for (int step = 0; step <= count; ++step) {
        // Each pass either finds a field or goes on to the next page. With 3 pages there are 4
        // passes: the rest of this page, the two others, then this page from its other end, so a
        // lone field comes back to itself.
        pos += forward ? 1 : -1;
        if (pos >= 0 && pos < long(fields.size())) {
            auto next = fields[size_t(pos)];
            // Scrolling comes first, so that the editor opens where the field then stands.
            if (auto p = next->page())
                m_view.goToRect(next->bounds(), p);
            focusField(next);
            // A field reached with the keyboard has its text selected: typing replaces it.
            if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()))
                line->selectAll();
            else if (auto* text = qobject_cast<QPlainTextEdit*>(m_editor.data()))
                text->selectAll();
            return true;
        }
        // Going back adds count - 1 so that the remainder is not negative: from page 0 of 3 it
        // gives 2.
        index = (index + (forward ? 1 : count - 1)) % count;
        auto nextPage = doc->pageAtIndex(index);
        fields = nextPage ? tabOrder(*nextPage) : decltype(fields) {};
        // One step outside the list, since the next pass moves before it looks. On a page without
        // fields this fails at once and the search goes on.
        pos = forward ? -1 : long(fields.size());
    }
    // With no field to go to the key still counts as used, so the focus stays in the view.
    return true;
}

// ---- mouse and keys ----------------------------------------------------------------------------

bool PDFFormFiller::mousePress(const QPointF& viewPoint)
{
    auto doc = m_view.document();
    if (!doc || doc->isLocked())
        return false;
    auto widget = std::dynamic_pointer_cast<PDFAnnotationWidget>(m_view.annotationAtPoint(viewPoint));
    // A click anywhere in the document's view first stores and closes the open editor, even when
    // it hits the same field again.
    endEditing(true);
    auto* button = dynamic_cast<PDFAnnotationButtonWidget*>(widget.get());
    if (!widget || !isFillable(*widget)) {
        // The focus frame is drawn by the viewport, so dropping the field needs a repaint.
        if (m_focused) {
            m_focused.reset();
            m_view.viewport()->update();
        }
        // Push buttons perform their action on release; a read-only field
        // takes the click and does nothing.
        return widget && widget->isReadOnly()
            && !(button && button->controlType() == PDFWidgetPushButtonControl);
    }
    // Opens the editor where the field has one. The press itself went to the view, so the code
    // below carries it out on the new editor.
    focusField(widget);
    if (dynamic_cast<PDFAnnotationButtonWidget*>(widget.get())) {
        toggle(widget);
    } else if (auto* line = qobject_cast<QLineEdit*>(m_editor.data())) {
        const QPointF at = editorPoint(viewPoint);
        auto* comb = qobject_cast<PDFCombLineEdit*>(line);
        // A comb editor spaces its characters by cells, so QLineEdit's own lookup, which goes by
        // text widths, would miss.
        line->setCursorPosition(comb ? comb->positionAt(at) : line->cursorPositionAt(at.toPoint()));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_editor.data())) {
        text->setTextCursor(
            text->cursorForPosition(text->viewport()->mapFrom(text, editorPoint(viewPoint).toPoint())));
    } else if (auto* combo = qobject_cast<QComboBox*>(m_editor.data())) {
        // Shown as a list, the option clicked is picked, as in a list; a
        // click on the value's row opens the menu.
        auto* choice = dynamic_cast<PDFAnnotationChoiceWidget*>(widget.get());
        // The depth is measured down from the field's upper edge: an edge at 700 and a click at y
        // 670 give 30. An answer of -1 means that no option was hit.
        const auto page = widget->page();
        const int option = choice && page ? choice->optionAtDepth(widget->bounds().normalized().bottom()
                               - m_view.convertPointToPage(viewPoint, *page).y())
                                          : -1;
        if (option >= 0 && option < combo->count()) {
            // Setting the index from code does not emit activated(), so the value has to be
            // written separately on the next line.
            combo->setCurrentIndex(option);
            setValue(m_focused, { combo->itemData(option).toString() }, editActionName());
        } else {
            combo->showPopup();
        }
    } else if (auto* list = qobject_cast<QListWidget*>(m_editor.data())) {
        // The click that opens the list also picks the item under it, as a
        // click in the list does.
        const QPoint at = list->viewport()->mapFrom(list, editorPoint(viewPoint).toPoint());
        // A click below the last item picks nothing and leaves the value as it is.
        if (QListWidgetItem* item = list->itemAt(at)) {
            if (list->selectionMode() == QAbstractItemView::MultiSelection) {
                // This changes the selection, and the handler connected in openEditor() writes the
                // new value.
                list->setCurrentItem(item, QItemSelectionModel::Toggle);
            } else {
                list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            }
        }
    }
    return true;
}

// Handles keys for a focused field without an open editor. While one is open its keys go through
// eventFilter().
bool PDFFormFiller::keyPress(QKeyEvent& event)
{
    if (!m_focused || m_editor)
        return false;
    // Leaves key combinations such as shortcuts to the view.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (dynamic_cast<PDFAnnotationButtonWidget*>(m_focused.get())) {
            toggle(m_focused);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        m_focused.reset();
        m_view.viewport()->update();
        return true;
    default:
        return false;
    }
}

// ---- the editor -------------------------------------------------------------------------------

void PDFFormFiller::focusField(const std::shared_ptr<PDFAnnotationWidget>& field)
{
    // Must come before m_focused is changed, or the typed text would be written to the new field.
    // Focusing the same field again keeps its editor as it is.
    if (field != m_focused)
        endEditing(true);
    m_focused = field;
    if (field && !m_editor
        && (dynamic_cast<PDFAnnotationTextWidget*>(field.get())
            || dynamic_cast<PDFAnnotationChoiceWidget*>(field.get())))
        openEditor();
    // Without an editor the view needs the keyboard focus, so that Space or Return can reach
    // keyPress().
    if (field && !m_editor)
        m_view.setFocus(Qt::OtherFocusReason);
    m_view.viewport()->update();
}

QWidget* PDFFormFiller::editorFrame() const
{
    return m_frame ? m_frame.data() : m_editor.data();
}

// The cast holds because openEditor() stores only a PDFTurnedEditorFrame in m_frame.
PDFTurnedEditorFrame* PDFFormFiller::turnedFrame() const
{
    return static_cast<PDFTurnedEditorFrame*>(m_frame.data());
}

// Finds by how many degrees, clockwise on the screen, the text of the focused field is turned, in
// steps of 90. Fields that hold no text give 0.
int PDFFormFiller::textAngle() const
{
    auto* text = dynamic_cast<const PDFAnnotationTextWidget*>(m_focused.get());
    auto page = m_focused ? m_focused->page() : nullptr;
    if (!text || !page)
        return 0;
    // The direction of the text on the page (turned counter-clockwise by the
    // field's rotation, y upwards) as the view shows it.
    const QTransform toView = m_view.pageToViewTransform(*page);
    const double turn = text->rotation() * M_PI / 180.0;
    // Taking the difference of two mapped points removes the page's offset and leaves only a
    // direction.
    const QPointF along = toView.map(QPointF(std::cos(turn), std::sin(turn))) - toView.map(QPointF(0, 0));
    // The view has y downwards. A field turned by 90 on an upright page maps to straight up, which
    // gives -1 quarter and so 270; unturned text running down the screen gives 1 and so 90.
    const int quarters = int(std::lround(std::atan2(along.y(), along.x()) * 2 / M_PI));
    return ((quarters * 90) % 360 + 360) % 360;
}

// Asks the frame when there is one, as a plain mapFrom() knows nothing of the turn. Without an
// editor the point comes back unchanged.
QPointF PDFFormFiller::editorPoint(const QPointF& viewPoint) const
{
    if (m_frame)
        return turnedFrame()->editorPoint(viewPoint);
    return m_editor ? QPointF(m_editor->mapFrom(m_view.viewport(), viewPoint.toPoint())) : viewPoint;
}

QRectF PDFFormFiller::fieldRectInView() const
{
    auto page = m_focused ? m_focused->page() : nullptr;
    if (!page)
        return {};
    // In page space bottom() is the upper edge, so for a menu shown as a list the top is moved up
    // towards it: from 100 to 200 with a row of 20, only 180 to 200 is edited.
    QRectF r = m_focused->bounds();
    // A pop-up menu shown as a list is edited on its value's row; its
    // options stay in sight beneath.
    if (auto* choice = dynamic_cast<const PDFAnnotationChoiceWidget*>(m_focused.get());
        choice && choice->showsAsList())
        r.setTop(r.bottom() - choice->valueRowHeight());
    return m_view.convertRectFromPage(r, *page);
}

// Builds the editor that suits the focused field, fills it and shows it. m_focused must be set; a
// field of another kind gets no editor.
void PDFFormFiller::openEditor()
{
    const QRectF r = fieldRectInView();
    const double scale = m_view.scaleFactor();
    const double fieldHeight = heightAcrossText(*m_focused);
    const QColor ink = m_focused->fontColor().isValid() ? m_focused->fontColor() : QColor(Qt::black);
    QWidget* editor = nullptr;
    if (auto* t = dynamic_cast<PDFAnnotationTextWidget*>(m_focused.get())) {
        // commitEditor() compares with this text, so an editor closed without typing writes
        // nothing.
        m_startText = t->stringValue();
        const QFont font = editorFont(*t, scale, fieldHeight, t->isMultiline());
        // A password goes to a line editor even with several lines, since only that one can hide
        // what is typed.
        if (t->isMultiline() && !t->isPassword()) {
            auto* edit = new QPlainTextEdit(m_view.viewport());
            edit->setPlainText(m_startText);
            edit->setTabChangesFocus(true);
            edit->setFrameShape(QFrame::NoFrame);
            edit->document()->setDocumentMargin(1);
            QTextOption option = edit->document()->defaultTextOption();
            option.setAlignment(alignmentOf(t->alignment()));
            edit->document()->setDefaultTextOption(option);
            edit->setFont(font);
            edit->moveCursor(QTextCursor::End);
            editor = edit;
        } else {
            // A comb has as many cells as the field's maximum length.
            auto* edit = t->isComb() && !t->isMultiline()
                ? new PDFCombLineEdit(t->maximumLength(), m_view.viewport())
                : new QLineEdit(m_view.viewport());
            edit->setFrame(false);
            if (t->maximumLength() > 0)
                edit->setMaxLength(t->maximumLength());
            edit->setText(m_startText);
            edit->setAlignment(alignmentOf(t->alignment()) | Qt::AlignVCenter);
            if (t->isPassword())
                edit->setEchoMode(QLineEdit::Password);
            edit->setFont(font);
            editor = edit;
        }
    } else if (auto* c = dynamic_cast<PDFAnnotationChoiceWidget*>(m_focused.get())) {
        const QStringList labels = c->choices();
        const QStringList values = c->exportValues();
        const QStringList selected = c->selectedValues();
        const QFont font = editorFont(*c, scale, fieldHeight, c->isListChoice());
        if (c->isListChoice()) {
            auto* list = new QListWidget(m_view.viewport());
            list->setFrameShape(QFrame::NoFrame);
            list->setSelectionMode(c->allowsMultipleSelection() ? QAbstractItemView::MultiSelection
                                                                : QAbstractItemView::SingleSelection);
            list->setFont(font);
            for (int i = 0; i < labels.size(); ++i) {
                auto* item = new QListWidgetItem(labels[i], list);
                // An option without an export value uses its label as the value.
                item->setData(Qt::UserRole, values.value(i, labels[i]));
                item->setSelected(selected.contains(values.value(i, labels[i])));
                // The first selected option becomes the current item; NoUpdate keeps this from
                // changing the selection. All this happens before the signal is connected, so
                // filling the list writes no value.
                if (item->isSelected() && !list->currentItem())
                    list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            }
            // Each change of the selection is one step.
            connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
                // A selection that changes while the editor closes, or with no field focused, is
                // not a choice by the user.
                if (m_ending || !m_focused)
                    return;
                QStringList chosen;
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->isSelected())
                        chosen << list->item(i)->data(Qt::UserRole).toString();
                setValue(m_focused, chosen, editActionName());
            });
            editor = list;
        } else {
            auto* combo = new QComboBox(m_view.viewport());
            combo->setFont(font);
            combo->setEditable(c->isEditable());
            for (int i = 0; i < labels.size(); ++i)
                combo->addItem(labels[i], values.value(i, labels[i]));
            const QString current = selected.value(0);
            // The field stores export values, so the search goes by data and not by label. A value
            // that is no option is shown as typed text if the menu can be edited, and otherwise as
            // no choice.
            const int at = combo->findData(current);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(current);
            else
                combo->setCurrentIndex(-1);
            // activated() comes only from the user's own picks, so the setCurrentIndex() calls
            // above write nothing.
            connect(combo, &QComboBox::activated, this, [this, combo](int index) {
                if (m_ending || !m_focused)
                    return;
                setValue(m_focused, { combo->itemData(index).toString() }, editActionName());
            });
            editor = combo;
        }
    }
    if (!editor)
        return;
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::Base, QColor(225, 235, 255));
    editor->setPalette(pal);
    editor->setObjectName(QStringLiteral("formFieldEditor"));
    editor->installEventFilter(this);
    // Set before the editor is shown and focused, because eventFilter() recognises it by this
    // pointer.
    m_editor = editor;
    // A text that runs turned on the screen is edited turned the same way.
    const int angle = textAngle();
    // Menus and lists stay upright.
    if (angle != 0 && (qobject_cast<QLineEdit*>(editor) || qobject_cast<QPlainTextEdit*>(editor))) {
        // A widget can be put in a graphics scene only when it has no parent.
        editor->setParent(nullptr);
        auto* frame = new PDFTurnedEditorFrame(editor, m_view.viewport());
        m_frame = frame;
        // The keys reach the frame before the editor, so both are watched.
        frame->installEventFilter(this);
        frame->place(r.toAlignedRect(), angle);
        frame->show();
        frame->focusEditor();
        return;
    }
    editor->setGeometry(r.toAlignedRect());
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

// Fits the open editor to the place, turn and scale the field has in the view now. Text being
// typed is not touched.
void PDFFormFiller::placeEditor()
{
    if (!m_editor || !m_focused)
        return;
    const QRect r = fieldRectInView().toAlignedRect();
    // With nothing to cover, the editor keeps its last place.
    if (r.isEmpty())
        return;
    if (m_frame)
        turnedFrame()->place(r, textAngle());
    else if (m_editor->geometry() != r)
        m_editor->setGeometry(r);
    const double fieldHeight = heightAcrossText(*m_focused);
    bool multiline
        = qobject_cast<QPlainTextEdit*>(m_editor.data()) || qobject_cast<QListWidget*>(m_editor.data());
    const QFont f = editorFont(*m_focused, m_view.scaleFactor(), fieldHeight, multiline);
    // Setting a font makes the editor lay out its text again, so it is done only on a change.
    if (m_editor->font() != f)
        m_editor->setFont(f);
}

// Writes what was typed. Lists and fixed menus have nothing left to store here, as they write each
// pick at once.
void PDFFormFiller::commitEditor()
{
    if (!m_focused || !m_editor)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data())) {
        if (line->text() != m_startText)
            setValue(m_focused, { line->text() }, editActionName());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_editor.data())) {
        if (text->toPlainText() != m_startText)
            setValue(m_focused, { text->toPlainText() }, editActionName());
    } else if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()); combo && combo->isEditable()) {
        // A typed text that is no option is the value itself.
        const int at = combo->findText(combo->currentText());
        // A text equal to an option's label stands for that option's export value.
        const QString value = at >= 0 ? combo->itemData(at).toString() : combo->currentText();
        // Compares with the field's present value, not that at opening, since a pick from the menu
        // may have been written already.
        if (QStringList { value } != valueOf(*m_focused))
            setValue(m_focused, { value }, editActionName());
    }
}

void PDFFormFiller::closeEditor()
{
    if (!m_editor)
        return;
    // The members are cleared before anything is hidden, so that events sent on the way no longer
    // find an open editor.
    QWidget* editor = m_editor;
    QWidget* shown = m_frame ? m_frame.data() : editor;
    m_editor = nullptr;
    m_frame = nullptr;
    // The view takes the focus first: a focused widget that hides hands the
    // focus on to the next one in the chain.
    if (editor->hasFocus() || shown->hasFocus() || shown->isAncestorOf(QApplication::focusWidget()))
        m_view.setFocus(Qt::OtherFocusReason);
    editor->removeEventFilter(this);
    shown->hide();
    // Deleted later, because this can run inside an event of the very editor being closed.
    shown->deleteLater(); // a frame takes its editor with it
}

// Closes the editor, after storing its text if commit is set, and leaves the field focused.
// m_ending makes a second call return at once when the closing itself moves the focus.
void PDFFormFiller::endEditing(bool commit)
{
    if (m_ending || !m_editor)
        return;
    m_ending = true;
    if (commit)
        commitEditor();
    closeEditor();
    m_ending = false;
    m_view.viewport()->update();
}

bool PDFFormFiller::eventFilter(QObject* watched, QEvent* event)
{
    // A turned editor's keys come to its frame first (the frame has the focus).
    if (!watched || (watched != m_editor && watched != m_frame))
        return QObject::eventFilter(watched, event);
    // Return makes a new line only in the editor of several lines; elsewhere it ends the editing.
    const bool multiline = qobject_cast<QPlainTextEdit*>(m_editor.data()) != nullptr;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not among these, so Shift+Tab is still handled here.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const int k = key->key();
        const bool ours = plain
            && (k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab
                || ((k == Qt::Key_Return || k == Qt::Key_Enter) && !multiline));
        if (!ours)
            break;
        // Accepting the override tells Qt not to use the key for a shortcut. It then arrives as a
        // KeyPress, and only that one is acted upon.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (k == Qt::Key_Escape) {
            // Escape drops the typed text and the focus as well. Picks in a list or menu were
            // written when made and stay.
            endEditing(false);
            m_focused.reset();
        } else if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            // Going back is understood both as Backtab and as Tab with Shift.
            tab(k == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        } else {
            // After Return the field stays focused without an editor, and drawFocus() frames it.
            endEditing(true);
        }
        return true;
    }
    case QEvent::FocusOut: {
        // Leaving the editor keeps what was typed (a combo's list popping up
        // takes the focus for a while).
        auto* combo = qobject_cast<QComboBox*>(m_editor.data());
        if (combo && combo->view() && combo->view()->isVisible())
            break;
        // A menu that pops up takes the focus only for a while. In other cases the check waits
        // until the event is over, when it is known where the focus went; it closes the editor
        // only if it is still the same one and has not got the focus back.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this, editor = QPointer<QWidget>(m_editor)] {
                    if (editor && editor == m_editor && !editor->hasFocus()
                        && !editor->isAncestorOf(QApplication::focusWidget()))
                        endEditing(true);
                },
                Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Frames the focused field when no editor covers it. The painter must be in page space, as the
// field's bounds are drawn as they are.
void PDFFormFiller::drawFocus(const PDFPage& page, QPainter& painter) const
{
    if (!m_focused || m_editor || m_focused->page().get() != &page)
        return;
    QPen pen(QColor(40, 90, 200));
    // A cosmetic pen keeps its 1.5 pixels at every zoom.
    pen.setCosmetic(true);
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DotLine);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_focused->bounds().normalized());
    painter.restore();
}

} // namespace plat
