/*
 * Runs two popovers, one for button widgets and one for text fields. Each fills its controls from
 * the widget, then registers with m_commit, per property, how to read the present value, how to
 * read the control and how to set it undoably. Most controls only hold their value until
 * popoverWillClose() commits. The text field's font and alignment are set on the widget at once
 * and recorded at the close, and its text colour is an undo step of its own. While open, both
 * refill their controls when a change of the widget is announced, so observing must end before the
 * commit.
 */
#include "inspectors/FormInspectors.h"

#include "canvas/VRL_PDFView.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Stepper.h"
#include "platform/undo/UndoManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The %@ in the translated string stands for the date, which is put in by replacement. An invalid
// date gives an empty string, so the label stays blank.
QString modifiedText(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    return plat::tr(plat::kDefaultStringsTable, "Last Modified: %@")
        .replace(QLatin1String("%@"), QLocale().toString(date, QLocale::ShortFormat));
}

// Follows the widget's changes announced elsewhere while the inspector is open.
void observeChanges(QObject* inspector, plat::PDFAnnotation* widget, std::function<void()> refresh)
{
    // Registered under the inspector's address and limited to this one widget. The callback
    // captures the inspector, so stopObserving() has to run before it is destroyed.
    plat::NotificationCenter::defaultCenter().addObserver(inspector,
        QString(VRL_PDFAnnotationChangedNotification), widget,
        [refresh = std::move(refresh)](const plat::Notification&) { refresh(); });
}

// A field needs a name: an emptied name field keeps the name it had.
void addFieldNameEntry(VRL_InspectorCommit& commit, plat::PDFAnnotationWidget* widget, QLineEdit* field,
    std::function<void(const QString&)> undoableSet)
{
    // Only the test is trimmed, not the name: a field holding just blanks yields the present name,
    // so nothing changes, while a name typed with a leading blank is passed on with it.
    commit.addChoice<QString>(
        QStringLiteral("fieldName"), [widget] { return widget->fieldName(); },
        [widget, field] {
            const QString typed = field->text();
            return typed.trimmed().isEmpty() ? widget->fieldName() : typed;
        },
        std::move(undoableSet));
}

// Called at the close and again by the destructor, which covers an inspector destroyed without
// being closed. The inspector is taken as a QObject* here and in observeChanges(), so both use the
// same address as the key.
void stopObserving(QObject* inspector)
{
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(inspector));
}

} // namespace

// ---- buttons ---------------------------------------------------------------------------------------

VRL_ButtonAnnotationInspector::VRL_ButtonAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
    std::shared_ptr<plat::PDFAnnotationButtonWidget> button, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_button(std::move(button))
    , m_commit(text("Edit button annotation"))
{
    setObjectName(QStringLiteral("VRL_ButtonAnnotationInspector"));
    m_commit.keepAppearanceOf(m_button);
    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto field = [&](const char* label, QLineEdit*& edit) {
        edit = new QLineEdit;
        edit->setMinimumWidth(200);
        grid->addWidget(new QLabel(text(label)), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    field("User:", m_userName);
    field("Caption:", m_caption);
    field("Field Name:", m_fieldName);
    field("Selected Value:", m_onStateValue);
    m_action = new QComboBox;
    // The position in this list is the action number used by indexForActionObject() and
    // actionForActionType(): 0 is no action, 1 to 10 are named actions and 11 is the form reset.
    // Reordering the titles means changing both functions.
    for (const char* title :
        { "None", "Go to Next Page", "Go to Previous Page", "Go to First Page", "Go to Last Page", "Go Back",
            "Go Forward", "Find", "Print", "Zoom In", "Zoom Out", "Reset Form" })
        m_action->addItem(plat::tr("ButtonAnnotationTypes", title));
    grid->addWidget(new QLabel(text("Action:")), row, 0);
    grid->addWidget(m_action, row++, 1);
    m_display = new QCheckBox(text("Display"));
    m_print = new QCheckBox(text("Print"));
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_display);
    flags->addWidget(m_print);
    flags->addStretch();
    grid->addLayout(flags, row++, 0, 1, 2);
    m_modified = new QLabel;
    grid->addWidget(m_modified, row++, 0, 1, 2);

    updateValuesFromWidget();
    observeChanges(this, m_button.get(), [this] { updateValuesFromWidget(); });
    // Kept as the starting point for the commit, which compares with and first puts back this
    // action, whatever the widget holds by then.
    m_originalAction = m_button->mouseUpAction();
    m_pushButton = m_button->controlType() == plat::PDFWidgetPushButtonControl;
    if (m_pushButton) {
        // The first fill has already run, so its text is cleared here. Later refreshes skip this
        // control for a push button, and it stays empty.
        m_onStateValue->setEnabled(false);
        m_onStateValue->clear();
    }

    // The entries hold a plain pointer; m_button keeps the widget alive for as long as the
    // inspector and its m_commit exist.
    plat::PDFAnnotationButtonWidget* b = m_button.get();
    m_commit.addText(
        QStringLiteral("caption"), [b] { return b->caption(); }, [this] { return m_caption->text(); },
        [b](const QString& v) { undoableSetButtonWidgetCaption(*b, v); });
    addFieldNameEntry(
        m_commit, b, m_fieldName, [b](const QString& v) { undoableSetButtonWidgetFieldName(*b, v); });
    // A push button has no selected value: its emptied field says nothing.
    if (!m_pushButton)
        m_commit.addText(
            QStringLiteral("onStateValue"), [b] { return b->onStateValue(); },
            [this] { return m_onStateValue->text(); },
            [b](const QString& v) { undoableSetButtonWidgetOnStateValue(*b, v); });
    // An action that is not in the menu gives -1, and so does the combo box, which then shows
    // nothing. The two are equal, so such an action counts as unchanged unless the user picks
    // another one.
    m_commit.addChoice<int>(
        QStringLiteral("action"), [this] { return indexForActionObject(m_originalAction.get()); },
        [this] { return m_action->currentIndex(); },
        [this, b](const int& index) {
            auto action = actionForActionType(index);
            // The opening action is put back first, so that the undoable setter replaces that one
            // and undo returns to it.
            b->setMouseUpAction(m_originalAction);
            undoableSetMouseUpAction(*b, action);
        });
    addUserNameEntry(m_commit, b, [this] { return m_userName->text(); });
    m_commit.addChoice<bool>(
        QStringLiteral("display"), [b] { return b->shouldDisplay(); },
        [this] { return m_display->isChecked(); }, [b](const bool& v) { undoableSetShouldDisplay(*b, v); });
    m_commit.addChoice<bool>(
        QStringLiteral("print"), [b] { return b->shouldPrint(); }, [this] { return m_print->isChecked(); },
        [b](const bool& v) { undoableSetShouldPrint(*b, v); });
}

VRL_ButtonAnnotationInspector::~VRL_ButtonAnnotationInspector()
{
    stopObserving(this);
}

VRL_InspectorPopover::Selectable VRL_ButtonAnnotationInspector::inspectedObject() const
{
    Selectable s;
    s.annotation = m_button;
    return s;
}

QWidget* VRL_ButtonAnnotationInspector::initialFirstResponder() const
{
    return m_caption;
}

// Named actions 1 to 6 have the same menu index. 7 has no title in the menu, so 8 to 11 move down
// by one: name 8 is index 7, "Find". No action is 0, a form reset is 11, and anything else gives
// -1, which no title matches.
int VRL_ButtonAnnotationInspector::indexForActionObject(const plat::PDFAction* action)
{
    if (!action)
        return 0;
    if (const auto* named = dynamic_cast<const plat::PDFActionNamed*>(action)) {
        const int n = named->name();
        if (n >= 1 && n <= 6)
            return n;
        if (n >= 8 && n <= 11)
            return n - 1;
        return -1;
    }
    if (dynamic_cast<const plat::PDFActionResetForm*>(action))
        return 11;
    return -1;
}

// The inverse of indexForActionObject(): index 7 becomes named action 8, and so on up to 10, which
// becomes 11. Index 0 and -1 both give null, meaning no action.
std::shared_ptr<plat::PDFAction> VRL_ButtonAnnotationInspector::actionForActionType(int index)
{
    if (index >= 1 && index <= 6)
        return std::make_shared<plat::PDFActionNamed>(index);
    if (index >= 7 && index <= 10)
        return std::make_shared<plat::PDFActionNamed>(index + 1);
    if (index == 11) {
        auto reset = std::make_shared<plat::PDFActionResetForm>();
        reset->setFieldsIncludedAreCleared(false);
        return reset;
    }
    return nullptr;
}

// Runs at the start and after each announced change of the widget. An action outside the menu sets
// the index to -1, which leaves the combo box without a selection.
void VRL_ButtonAnnotationInspector::updateValuesFromWidget()
{
    m_userName->setText(m_button->userName());
    m_caption->setText(m_button->caption());
    m_fieldName->setText(m_button->fieldName());
    if (!m_pushButton)
        m_onStateValue->setText(m_button->onStateValue());
    m_print->setChecked(m_button->shouldPrint());
    m_display->setChecked(m_button->shouldDisplay());
    const auto action = m_button->mouseUpAction();
    m_action->setCurrentIndex(indexForActionObject(action.get()));
    m_modified->setText(modifiedText(m_button->modificationDate()));
}

// A second call does nothing once the commit is done. The focus is cleared first so that the
// control in use finishes its editing. Observing stops before the commit, because a refresh set
// off by the first value written could put old values back into controls that have not been read
// yet.
void VRL_ButtonAnnotationInspector::popoverWillClose()
{
    if (m_commit.hasCommitted())
        return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    stopObserving(this);
    m_commit.commit(undoManager());
}

// ---- text fields -------------------------------------------------------------------------------------

VRL_FormFieldAnnotationInspector::VRL_FormFieldAnnotationInspector(PDFVarnelDocument* document,
    VRL_PDFView* canvas, std::shared_ptr<plat::PDFAnnotationTextWidget> field, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_field(std::move(field))
    , m_commit(text("Edit form field annotation"))
{
    setObjectName(QStringLiteral("VRL_FormFieldAnnotationInspector"));
    m_commit.keepAppearanceOf(m_field);
    // Read before the user can change anything: font changes go straight to the widget, so by the
    // close it no longer holds the font to which undo must return.
    m_originalFont = m_field->font();
    m_originalAlignment = m_field->alignment();
    // Taken as soon as the popover opens, so a font panel that is already showing serves this
    // field without a click on the button. releaseFontManager() gives both the target and the
    // delegate back.
    m_fontTarget.emplace(this);
    plat::FontManager::shared()->setDelegate(this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    m_userName = new QLineEdit;
    m_fieldName = new QLineEdit;
    m_fieldName->setMinimumWidth(200);
    grid->addWidget(new QLabel(text("User:")), row, 0);
    grid->addWidget(m_userName, row++, 1, 1, 2);
    grid->addWidget(new QLabel(text("Field Name:")), row, 0);
    grid->addWidget(m_fieldName, row++, 1, 1, 2);
    m_maximumLength = new QLineEdit;
    m_maximumLength->setMaximumWidth(80);
    m_maximumLengthStepper = new plat::Stepper;
    // The upper limit is the largest number that filteredMaximumLength() lets through, six digits.
    m_maximumLengthStepper->setRange(0, 999999);
    m_maximumLengthStepper->setValueWraps(false);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_maximumLength);
    lengthRow->addWidget(m_maximumLengthStepper);
    lengthRow->addStretch();
    grid->addWidget(new QLabel(text("Maximum Length:")), row, 0);
    grid->addLayout(lengthRow, row++, 1, 1, 2);
    m_fontName = new QLabel;
    auto* showFontsButton = new QPushButton(text("Show Fonts"));
    grid->addWidget(new QLabel(text("Font:")), row, 0);
    grid->addWidget(m_fontName, row, 1);
    grid->addWidget(showFontsButton, row++, 2);
    m_alignment = new plat::SegmentedControl;
    m_alignment->setSegmentCount(3);
    m_alignment->setTracking(plat::SegmentedControl::Tracking::SelectOne);
    m_alignment->setLabel(text("Left"), 0);
    m_alignment->setLabel(text("Center"), 1);
    m_alignment->setLabel(text("Right"), 2);
    grid->addWidget(m_alignment, row++, 1, 1, 2);
    m_modified = new QLabel;
    grid->addWidget(m_modified, row++, 0, 1, 3);

    updateValuesFromWidget();
    observeChanges(this, m_field.get(), [this] {
        // Changes made by this inspector itself are skipped, since a refill would overwrite names
        // and a length that are typed but not yet committed.
        if (!m_ignoreObservation)
            updateValuesFromWidget();
    });

    connect(showFontsButton, &QPushButton::clicked, this, [this] { showFonts(); });
    // textEdited comes from typing only, so the setText() calls made by the stepper and by
    // maximumLengthTyped() do not come back here.
    connect(m_maximumLength, &QLineEdit::textEdited, this, [this] { maximumLengthTyped(); });
    // An emptied field already counts as 0 in m_maximumLengthValue; this makes the control show it
    // once editing ends, and not while the user is still typing.
    connect(m_maximumLength, &QLineEdit::editingFinished, this, [this] {
        if (m_maximumLength->text().isEmpty())
            m_maximumLength->setText(QStringLiteral("0"));
    });
    connect(m_maximumLengthStepper, &plat::Stepper::stepped, this, [this](double v) {
        m_maximumLengthValue = int(v);
        m_maximumLength->setText(QString::number(m_maximumLengthValue));
    });
    connect(m_alignment, &plat::SegmentedControl::clicked, this, [this](int segment) {
        if (segment < 0 || segment > 2)
            return;
        // The alignment is set without undo so that the page shows it right away; the "alignment"
        // entry records it at the close.
        m_ignoreObservation = true;
        m_field->setAlignment(alignmentForSegment(segment));
        m_ignoreObservation = false;
        propagateChangesWithRect(*m_field);
    });

    plat::PDFAnnotationTextWidget* f = m_field.get();
    // The value compared is only whether a font was picked: false at the start, true once
    // changeFont() has filled m_font. The setter reads m_font unchecked and so relies on running
    // only in the second case. It puts the opening font back first, so that one undo returns to
    // it, however many fonts were tried.
    m_commit.addChoice<bool>(
        QStringLiteral("font"), [] { return false; }, [this] { return m_font.has_value(); },
        [this, f](const bool&) {
            f->setFont(m_originalFont);
            undoableSetTextWidgetFont(*f, *m_font);
        });
    // The widget already has the new alignment when this is committed. The plain setter is handed
    // over beside the undoable one so that the opening value can be put back without an undo
    // record.
    m_commit.addLive<int>(
        QStringLiteral("alignment"), [f] { return f->alignment(); },
        [f](const int& v) { f->setAlignment(v); }, [f](const int& v) { undoableSetAlignment(*f, v); });
    m_commit.addChoice<int>(
        QStringLiteral("maximumLength"), [f] { return f->maximumLength(); },
        [this] { return m_maximumLengthValue; }, [f](const int& v) { undoableSetMaximumLength(*f, v); });
    addFieldNameEntry(m_commit, f, m_fieldName, [f](const QString& v) { undoableSetFieldName(*f, v); });
    addUserNameEntry(m_commit, f, [this] { return m_userName->text(); });
}

VRL_FormFieldAnnotationInspector::~VRL_FormFieldAnnotationInspector()
{
    stopObserving(this);
    releaseFontManager();
}

VRL_InspectorPopover::Selectable VRL_FormFieldAnnotationInspector::inspectedObject() const
{
    Selectable s;
    s.annotation = m_field;
    return s;
}

QWidget* VRL_FormFieldAnnotationInspector::initialFirstResponder() const
{
    return m_fieldName;
}

// The widget numbers right as 1 and centre as 2, while the segments run left, centre, right. So 1
// becomes segment 2 and 2 becomes segment 1; 0 and unknown values show as left.
int VRL_FormFieldAnnotationInspector::segmentForAlignment(int alignment)
{
    switch (alignment) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// The same swap in the other direction: the middle segment, 1, gives alignment 2. Change it
// together with segmentForAlignment(), or a refill would show another segment than the one
// clicked.
int VRL_FormFieldAnnotationInspector::alignmentForSegment(int segment)
{
    switch (segment) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// Drops everything but digits, then keeps the first six: "12a34" gives "1234" and "12345678" gives
// "123456". That fits the stepper's range and cannot overflow toInt().
QString VRL_FormFieldAnnotationInspector::filteredMaximumLength(const QString& typed)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    QString digits = typed;
    digits.remove(nonDigits);
    return digits.left(6);
}

bool VRL_FormFieldAnnotationInspector::isFontManagerTarget() const
{
    return plat::FontManager::shared()->target() == this;
}

void VRL_FormFieldAnnotationInspector::updateValuesFromWidget()
{
    m_userName->setText(m_field->userName());
    m_fieldName->setText(m_field->fieldName());
    m_maximumLengthValue = m_field->maximumLength();
    m_maximumLength->setText(QString::number(m_maximumLengthValue));
    m_maximumLengthStepper->setValue(m_maximumLengthValue);
    m_alignment->setSelectedSegment(segmentForAlignment(m_field->alignment()));
    const QFont font = m_field->font();
    // Without a family there is nothing to show, and the label keeps the text it had.
    if (!font.family().isEmpty())
        m_fontName->setText(QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSizeF()));
    m_modified->setText(modifiedText(m_field->modificationDate()));
}

void VRL_FormFieldAnnotationInspector::maximumLengthTyped()
{
    const QString typed = m_maximumLength->text();
    const QString kept = filteredMaximumLength(typed);
    // The text is set again only when something was dropped, because setText() moves the cursor to
    // the end and would disturb typing in the middle of the number.
    if (kept != typed) {
        plat::Beep::play();
        m_maximumLength->setText(kept);
    }
    // An empty text converts to 0. This number, not the text, is what the commit reads.
    m_maximumLengthValue = kept.toInt();
    m_maximumLengthStepper->setValue(m_maximumLengthValue);
}

void VRL_FormFieldAnnotationInspector::showFonts()
{
    plat::FontManager* manager = plat::FontManager::shared();
    manager->setSelectedFont(m_field->font());
    manager->orderFrontFontPanel();
}

// Each pick converts the font the widget has now, so successive changes in the panel add up. The
// widget shows the result at once without an undo record, and m_font marks it for the commit. The
// label is set by hand because the refresh is held off meanwhile.
void VRL_FormFieldAnnotationInspector::changeFont(QObject*)
{
    m_ignoreObservation = true;
    const QFont font = plat::FontManager::shared()->convertFont(m_field->font());
    m_font = font;
    m_fontName->setText(QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSizeF()));
    m_field->setFont(font);
    m_ignoreObservation = false;
    // The document, the page and the hook may each be missing, and the call is then left out.
    if (PDFVarnelDocument* doc = document())
        if (const auto page = m_field->page(); page && doc->editingHooks().annotationsChangedOnPage)
            doc->editingHooks().annotationsChangedOnPage(*page);
    propagateChangesWithRect(*m_field);
}

// The present colour goes in as an attribute and comes back as the panel changed it. An invalid
// colour means there is none to apply. This change is not part of m_commit, so it keeps its own
// undo step after the close.
void VRL_FormFieldAnnotationInspector::changeAttributes(QObject*)
{
    QVariantMap attributes;
    attributes.insert(QStringLiteral("foregroundColor"), m_field->fontColor());
    const QColor color = plat::FontManager::shared()
                             ->convertAttributes(attributes)
                             .value(QStringLiteral("foregroundColor"))
                             .value<QColor>();
    if (!color.isValid())
        return;
    // Its own step on the document's undo manager, at once.
    plat::UndoManager* um = undoManager();
    if (um)
        um->beginUndoGrouping();
    undoableSetFontColor(*m_field, color);
    if (um) {
        um->setActionName(text("Set form field text color"));
        um->endUndoGrouping();
    }
}

void VRL_FormFieldAnnotationInspector::releaseFontManager()
{
    plat::FontManager* manager = plat::FontManager::shared();
    // The delegate is cleared only while it is still this inspector, so that one set by someone
    // else since then is left alone. Calling this twice does no harm: the close and the destructor
    // both do.
    if (manager->delegate() == this)
        manager->setDelegate(nullptr);
    m_fontTarget.reset();
}

// The focus is cleared before anything is read, so an emptied length is filled in first. Observing
// then ends, as in the button inspector, and the panel is hidden and the manager released, so no
// font message arrives during the commit.
void VRL_FormFieldAnnotationInspector::popoverWillClose()
{
    if (m_commit.hasCommitted())
        return;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    stopObserving(this);
    if (plat::FontPanel* panel = plat::FontManager::shared()->fontPanel(false))
        panel->hide();
    releaseFontManager();
    m_commit.commit(undoManager());
}
