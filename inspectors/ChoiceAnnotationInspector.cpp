/*
 * Turns the signals of a choice field's controls into edits of that field. An edit locks the
 * weakly held widget, returns if it is gone, and hands step() a lambda of undoable setters to run
 * inside one undo group. Edits of the choices change a copy of the whole string list and set it
 * back in one call; adding, removing and moving rows then rebuild the list control from the
 * widget. The list subclass only reports which rows were dragged and where to, and moveRows() does
 * the reordering. Row numbers from the control are checked against the widget's current choices
 * before they are used.
 */
#include "inspectors/ChoiceAnnotationInspector.h"

#include "inspectors/InspectorCommit.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/ui/FontPanel.h"
#include "platform/undo/UndoManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>

namespace {

// Looks keys up in the table named for this inspector. Step names go partly through here and
// partly through text(), so check which of the two a string uses before moving or renaming it.
QString choiceText(const char* key)
{
    return plat::tr("ChoiceAnnotationInspector", key);
}

// The choices list: rows are dragged within it only, and a drop lands above
// the row under the pointer (at the end below the last).
class ChoicesList : public QListWidget
{
public:
    explicit ChoicesList(VRL_ChoiceAnnotationInspector* owner)
        : m_owner(owner)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragDropMode(QAbstractItemView::DragDrop);
        // After a drag that ends as a move, the view removes the dragged rows itself. A copy keeps
        // it from doing so, since moveRows() has by then already rebuilt the list in its new
        // order.
        setDefaultDropAction(Qt::CopyAction);
        setDropIndicatorShown(true);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    }

protected:
    QStringList mimeTypes() const override
    {
        // Only this type is announced, so the view's own checks turn down drags that carry
        // something else, such as plain text.
        return { QString::fromLatin1(VRL_ChoiceAnnotationInspector::kMovedChoicesRowsType) };
    }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // The items need not come in list order, so the rows are sorted before they are written:
        // picking row 4 and then row 1 still sends 1, 4.
        QList<int> rows;
        for (QListWidgetItem* item : items)
            rows << row(item);
        std::sort(rows.begin(), rows.end());
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << rows;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(VRL_ChoiceAnnotationInspector::kMovedChoicesRowsType), bytes);
        return data;
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // The choices list of another inspector offers the same type, so the source is compared
        // too; its row numbers would mean nothing here.
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QListWidget::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override
    {
        const QString type = QString::fromLatin1(VRL_ChoiceAnnotationInspector::kMovedChoicesRowsType);
        if (event->source() != this || !event->mimeData()->hasFormat(type)) {
            event->ignore();
            return;
        }
        QList<int> rows;
        QDataStream in(event->mimeData()->data(type));
        in >> rows;
        // An invalid index means the pointer is over no row. count() is one past the last row,
        // which choicesMovingRows() takes as the end.
        const QModelIndex at = indexAt(event->position().toPoint());
        const int destination = at.isValid() ? at.row() : count();
        // The base class's dropEvent() is not called, so the view inserts no rows of its own.
        // moveRows() comes last because it clears the list, which deletes the items.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_owner->moveRows(rows, destination);
    }

private:
    VRL_ChoiceAnnotationInspector* m_owner;
};

} // namespace

VRL_ChoiceAnnotationInspector::VRL_ChoiceAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
    std::shared_ptr<plat::PDFAnnotationChoiceWidget> choice, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_choice(choice)
{
    setObjectName(QStringLiteral("VRL_ChoiceAnnotationInspector"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_type = new QComboBox;
    m_type->addItem(choiceText("Popup Menu"));
    m_type->addItem(choiceText("List"));
    grid->addWidget(new QLabel(choiceText("Choice Type:")), row, 0);
    grid->addWidget(m_type, row++, 1);
    m_fieldName = new QLineEdit;
    grid->addWidget(new QLabel(choiceText("Field Name:")), row, 0);
    grid->addWidget(m_fieldName, row++, 1);
    m_defaultValue = new QLineEdit;
    grid->addWidget(new QLabel(choiceText("Default Value:")), row, 0);
    grid->addWidget(m_defaultValue, row++, 1);
    m_fontButton = new QPushButton(choiceText("Font"));
    grid->addWidget(m_fontButton, row++, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(choiceText("Choices")), row++, 0, 1, 2);
    m_list = new ChoicesList(this);
    m_list->setMinimumSize(240, 140);
    grid->addWidget(m_list, row++, 0, 1, 2);
    m_add = new QPushButton(QStringLiteral("+"));
    m_remove = new QPushButton(QStringLiteral("-"));
    m_display = new QCheckBox(choiceText("Display"));
    m_print = new QCheckBox(choiceText("Print"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_display);
    buttons->addWidget(m_print);
    grid->addLayout(buttons, row++, 0, 1, 2);
    m_modified = new QLabel;
    grid->addWidget(m_modified, row++, 0, 1, 2);

    // Filled before the signals are connected, so the first values set off no edits.
    updateUIElements();

    connect(m_type, &QComboBox::activated, this, [this](int index) { changeChoiceType(index); });
    connect(m_fieldName, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Return and again when the focus leaves, even if nothing was
        // typed. Only typing sets the modified flag, and clearing it below keeps the second signal
        // from adding another undo step with the same text.
        if (m_fieldName->isModified())
            setFieldName(m_fieldName->text());
        m_fieldName->setModified(false);
    });
    connect(m_defaultValue, &QLineEdit::editingFinished, this, [this] {
        if (m_defaultValue->isModified())
            setDefaultValue(m_defaultValue->text());
        m_defaultValue->setModified(false);
    });
    connect(m_fontButton, &QPushButton::clicked, this, [this] {
        // The font manager is taken over on the first click, not when the popover opens, and kept
        // until popoverWillClose(). The slot is given by name as a string, so renaming
        // changeChoiceWidgetAnnotationFont() means changing it here as well.
        if (!m_fontTarget)
            m_fontTarget.emplace(this, QStringLiteral("changeChoiceWidgetAnnotationFont"));
        // The panel starts from the field's present font, so that what the user changes there is
        // relative to it.
        if (auto c = m_choice.lock())
            plat::FontManager::shared()->setSelectedFont(c->font());
        plat::FontManager::shared()->orderFrontFontPanel();
    });
    connect(m_add, &QPushButton::clicked, this, [this] { addChoice(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeSelectedChoices(); });
    connect(m_display, &QCheckBox::clicked, this, [this](bool on) { setDisplay(on); });
    connect(m_print, &QCheckBox::clicked, this, [this](bool on) { setPrint(on); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_reloading)
            editChoice(m_list->row(item), item->text());
    });
}

VRL_ChoiceAnnotationInspector::~VRL_ChoiceAnnotationInspector() = default;

// The annotation is null once the field is gone, as only a weak reference to it is held.
VRL_InspectorPopover::Selectable VRL_ChoiceAnnotationInspector::inspectedObject() const
{
    Selectable s;
    s.annotation = m_choice.lock();
    return s;
}

void VRL_ChoiceAnnotationInspector::updateUIElements()
{
    const auto c = m_choice.lock();
    if (!c)
        return;
    m_type->setCurrentIndex(c->isListChoice() ? 1 : 0);
    m_fieldName->setText(c->fieldName());
    m_defaultValue->setText(c->stringValue());
    m_display->setChecked(c->shouldDisplay());
    m_print->setChecked(c->shouldPrint());
    const QDateTime date = c->modificationDate();
    m_modified->setText(date.isValid()
            ? text("Last Modified: %@")
                  .replace(QLatin1String("%@"), QLocale().toString(date, QLocale::ShortFormat))
            : QString());
    reloadList();
}

void VRL_ChoiceAnnotationInspector::reloadList()
{
    // Setting an item's flags emits itemChanged, just as an edit in place does. Without the flag
    // each row added here would reach editChoice() as if the user had typed it.
    m_reloading = true;
    m_list->clear();
    if (const auto c = m_choice.lock())
        for (const QString& choice : c->choices()) {
            auto* item = new QListWidgetItem(choice, m_list);
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        }
    m_reloading = false;
}

// The restorer is made and registered before change() runs, while the field still has its old
// appearance, and inside the same group as the change. Without an undo manager the change is still
// made, but nothing is recorded. The change must run at once, since callers capture locals by
// reference.
void VRL_ChoiceAnnotationInspector::step(const QString& name, const std::function<void()>& change)
{
    plat::UndoManager* um = undoManager();
    // A changed choice draws the field anew: undoing the step gives it back
    // the appearance it had.
    const auto restoreAppearance = VRL_appearanceRestorer(m_choice.lock());
    if (um) {
        um->beginUndoGrouping();
        if (restoreAppearance)
            restoreAppearance(um);
    }
    change();
    if (um) {
        um->setActionName(name);
        um->endUndoGrouping();
    }
}

// Splits the choices into moved and staying ones and puts the moved block back in front of the
// anchor. With A B C D E, rows 1 and 3 and destination 3, row 3 is itself moving, so the anchor is
// row 4 (E). Two staying choices, A and C, come before it, so insertAt is 2 and the result is A C
// B D E, with firstRow 2.
QStringList VRL_ChoiceAnnotationInspector::choicesMovingRows(
    const QStringList& choices, QList<int> rows, int destination, int* firstRow)
{
    // Repeated rows and rows outside the choices are dropped first, so the passes below deal with
    // valid rows only.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= choices.size(); }),
        rows.end());
    // The first row at or after the destination that stays where it is
    // anchors the drop; without one the rows go to the end.
    int anchor = -1;
    for (int r = std::max(destination, 0); r < choices.size(); ++r)
        if (!rows.contains(r)) {
            anchor = r;
            break;
        }
    QStringList moved;
    QStringList rest;
    int insertAt = -1;
    for (int r = 0; r < choices.size(); ++r) {
        // The anchor's place is counted among the staying choices, because the moved ones above it
        // will no longer be there.
        if (r == anchor)
            insertAt = int(rest.size());
        if (rows.contains(r))
            moved << choices.at(r);
        else
            rest << choices.at(r);
    }
    if (insertAt < 0)
        insertAt = int(rest.size());
    for (int i = 0; i < moved.size(); ++i)
        rest.insert(insertAt + i, moved.at(i));
    if (firstRow)
        *firstRow = insertAt;
    return rest;
}

// The type and the value change in one step, so one undo brings back both. A list starts with no
// value, while a pop-up menu gets a prompt as its value.
void VRL_ChoiceAnnotationInspector::changeChoiceType(int type)
{
    const auto c = m_choice.lock();
    if (!c || type < 0 || type > 1)
        return;
    step(text("Set annotation choice type"), [&] {
        undoableSetChoiceWidgetIsListChoice(*c, type == 1);
        undoableSetChoiceWidgetStringValue(*c, type == 1 ? QString() : text("Select from list"));
    });
}

void VRL_ChoiceAnnotationInspector::setFieldName(const QString& name)
{
    if (const auto c = m_choice.lock())
        step(text("Set annotation choice widget field name"),
            [&] { undoableSetChoiceWidgetFieldName(*c, name.isNull() ? QStringLiteral("") : name); });
}

void VRL_ChoiceAnnotationInspector::setDefaultValue(const QString& value)
{
    if (const auto c = m_choice.lock())
        step(text("Set annotation choice widget default value"),
            [&] { undoableSetChoiceWidgetStringValue(*c, value); });
}

void VRL_ChoiceAnnotationInspector::addChoice()
{
    const auto c = m_choice.lock();
    if (!c)
        return;
    QStringList choices = c->choices();
    const int selected = m_list->currentRow();
    // The current row outlives its selection: a row that was deselected is still current, so
    // isSelected() decides whether the new choice goes before it.
    const bool hasSelection = selected >= 0 && m_list->currentItem() && m_list->currentItem()->isSelected();
    // The control may hold more rows than the field has choices, so the row is clamped to a valid
    // insert position, from 0 up to the size.
    const int row = std::clamp(hasSelection ? selected : int(choices.size()), 0, int(choices.size()));
    choices.insert(row, text("NEW VALUE"));
    step(text("Add annotation choice"), [&] { undoableSetChoiceWidgetChoices(*c, choices); });
    reloadList();
}

void VRL_ChoiceAnnotationInspector::removeSelectedChoices()
{
    const auto c = m_choice.lock();
    if (!c)
        return;
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // Removed from the highest row down, so that a removal does not shift the rows still to go.
    // For A B C D and rows 1 and 3, D goes first and then B, which leaves A C.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QStringList choices = c->choices();
    for (int r : rows)
        if (r >= 0 && r < choices.size())
            choices.removeAt(r);
    step(text("Remove annotation choice"), [&] { undoableSetChoiceWidgetChoices(*c, choices); });
    reloadList();
}

// Called while the item's own itemChanged signal is running, so the list is not reloaded here:
// that would delete the item in use. It already shows the new text.
void VRL_ChoiceAnnotationInspector::editChoice(int row, const QString& value)
{
    const auto c = m_choice.lock();
    if (!c)
        return;
    QStringList choices = c->choices();
    // The list can fall behind choices changed elsewhere: such a row is not edited.
    if (row < 0 || row >= choices.size() || choices.at(row) == value)
        return;
    choices[row] = value;
    step(text("Edit choice"), [&] { undoableSetChoiceWidgetChoices(*c, choices); });
}

// After the reload the old items are gone, so the moved rows are selected again by number, from
// the first row they now occupy.
void VRL_ChoiceAnnotationInspector::moveRows(const QList<int>& rows, int destination)
{
    const auto c = m_choice.lock();
    if (!c || rows.isEmpty())
        return;
    int first = 0;
    const QStringList choices = choicesMovingRows(c->choices(), rows, destination, &first);
    step(text(rows.size() == 1 ? "Move choice" : "Move choices"),
        [&] { undoableSetChoiceWidgetChoices(*c, choices); });
    reloadList();
    for (int r = first; r < first + int(rows.size()) && r < m_list->count(); ++r)
        m_list->item(r)->setSelected(true);
}

void VRL_ChoiceAnnotationInspector::setDisplay(bool on)
{
    if (const auto c = m_choice.lock())
        step(choiceText(on ? "Display choice widget" : "Hide choice widget"),
            [&] { undoableSetShouldDisplay(*c, on); });
}

void VRL_ChoiceAnnotationInspector::setPrint(bool on)
{
    if (const auto c = m_choice.lock())
        step(choiceText(on ? "Print choice widget" : "Don't print choice widget"),
            [&] { undoableSetShouldPrint(*c, on); });
}

// convertFont() applies the panel's change to the font it is given. A field whose font has no
// family starts from the application's default font at 12 points instead.
void VRL_ChoiceAnnotationInspector::changeChoiceWidgetAnnotationFont(QObject*)
{
    const auto c = m_choice.lock();
    if (!c)
        return;
    QFont font = c->font();
    if (font.family().isEmpty()) {
        font = QFont();
        font.setPointSizeF(12);
    }
    const QFont converted = plat::FontManager::shared()->convertFont(font);
    step(text("Set choice button font"), [&] { undoableSetChoiceWidgetFont(*c, converted); });
}

// Taking the focus away makes a line edit emit editingFinished, so text typed but not yet
// confirmed still becomes its undo step. This comes while the inspector is still fully set up;
// then the font manager is released.
void VRL_ChoiceAnnotationInspector::popoverWillClose()
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_fontTarget.reset();
}
