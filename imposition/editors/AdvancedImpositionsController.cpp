/*
 * Runs a sheet that edits one template out of a list beside a preview of the pages imposed with
 * it. show() reads the list, selects its first entry and publishes the imposed document. After
 * that a form edit changes the shared template object in place, records a copy of its earlier
 * settings on the sheet's own undo manager and lays the preview out again. The imposed document,
 * the rules table and the undo steps hold the same template object, so it is altered, not
 * replaced. Typed text waits on one timer per field, and dismiss() applies what still waits before
 * the sheet ends and the list is written.
 */
#include "imposition/editors/AdvancedImpositionsController.h"

#include "imposition/editors/BookletImposition.h"
#include "imposition/editors/EditorSupport.h"
#include "imposition/editors/ImposedPagesList.h"
#include "imposition/editors/ImpositionPreview.h"
#include "imposition/editors/TemplateCommands.h"
#include "imposition/editors/TemplateForm.h"

#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/StepRepeatRule.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoActions.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

using ImpositionEditor::localized;

namespace {

// The editor's undo steps are named after what they change.
constexpr const char* kChangeName = "Template Change";

QString defaultTemplatesFolder()
{
    const QString support = VRL_AppServices::applicationSupportDirectory();
    // QDir takes an empty path as the current directory, so without this test a missing support
    // directory would give a relative path and the templates would follow the working directory.
    return support.isEmpty() ? QString() : QDir(support).filePath(QStringLiteral("PDF Varnel"));
}

// Every setting of a template, its rules copied too: rows edit their rules
// in place, and a step taken back must find them as they were.
VRL_ImpositionTemplate settingsOf(const VRL_ImpositionTemplate& t)
{
    VRL_ImpositionTemplate copy(t);
    QList<std::shared_ptr<VRL_StepRepeatRule>> rules;
    // A null entry stays null, so the copy has as many rules as the template, each at the same
    // position.
    for (const auto& rule : t.stepAndRepeatRules())
        rules.append(rule ? std::make_shared<VRL_StepRepeatRule>(*rule) : nullptr);
    copy.setStepAndRepeatRules(rules);
    return copy;
}

} // namespace

VRL_AdvancedImpositionsController::VRL_AdvancedImpositionsController(
    PDFVarnelDocument* document, const QString& templatesFolder, QWidget* parent)
    : VRL_ImpositionSheet(document, localized("The imposed document could not be exported."), parent)
    , m_file(templatesFolder.isEmpty() ? defaultTemplatesFolder() : templatesFolder,
          plat::Paths::resource(ImpositionTemplatesFile::fileName()))
    , m_undo(new plat::UndoManager(this))
{
    setObjectName(QStringLiteral("VRL_AdvancedImpositionsController"));
    setWindowTitle(localized("Imposition Templates"));
    // Rules are the templates file's, so their undo is the editor's, never the document's.
    m_rules = std::make_unique<VRL_StepRepeatRulesTable>(m_undo,
        VRL_StepRepeatRulesTable::Hooks { [this] { updatePreview(); },
            [this](bool shown) {
                // m_sequenceInfo starts null and the table is made before buildControls() runs, so
                // the hook has to test it.
                if (m_sequenceInfo)
                    m_sequenceInfo->setVisible(shown);
            } });
    buildControls();

    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) {
            // Taking the focus from a field being typed in sends its editingFinished, which
            // applies the waiting text. A field still waiting would be skipped by the refill and
            // keep its old text.
            setFocus();
            feedbackUserSettings();
        });
}

VRL_AdvancedImpositionsController::~VRL_AdvancedImpositionsController()
{
    // panelDidEnd() withdraws too; this call covers a sheet destroyed without having ended.
    VRL_ImposedPagesList::withdraw(m_document, m_imposed);
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    // The steps capture this and use its members, while the manager is a child object that is
    // deleted only after those members are gone. They are dropped here, while everything they
    // refer to still exists.
    m_undo->removeAllActionsWithTarget(this);
    // The table's steps go with it, before the manager.
    m_rules.reset();
}

void VRL_AdvancedImpositionsController::buildControls()
{
    auto* root = new QVBoxLayout(this);
    // The sheet's own Edit menu: its undo, with Ctrl+Z and Ctrl+Shift+Z (a
    // field being typed in takes back its own typing first).
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("impositionEditorMenuBar"));
    root->setMenuBar(bar);
    QMenu* edit = bar->addMenu(localized("Edit"));
    auto* undo = new plat::UndoActions(m_undo, this);
    undo->setTitles(plat::tr("Localizable", "Undo"), plat::tr("Localizable", "Undo %1"),
        plat::tr("Localizable", "Redo"), plat::tr("Localizable", "Redo %1"));
    // Ctrl+Shift+Z redoes whatever the desktop's own binding for Redo is.
    QList<QKeySequence> redoKeys { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) };
    // setShortcuts() replaces the whole list, so the desktop's bindings have to be gathered here.
    // Ctrl+Shift+Z is often one of them already, and the test keeps it from being listed twice.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    undo->redoAction()->setShortcuts(redoKeys);
    edit->addAction(undo->undoAction());
    edit->addAction(undo->redoAction());
    // The sheet has a menu bar of its own, so the program's window keys
    // leave it alone: Ctrl+W (the desktop's Close key) ends it here.
    auto* close = new QAction(this);
    QList<QKeySequence> closeKeys { QKeySequence(Qt::CTRL | Qt::Key_W) };
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    close->setShortcuts(closeKeys);
    // The action is in no menu, so it has to be added to the sheet itself for its keys to work.
    // This context limits them to the time the focus is on the sheet or a widget inside it.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, [this] { reject(); });
    addAction(close);

    auto* top = new QHBoxLayout;
    root->addLayout(top);
    top->addWidget(new QLabel(localized("Template:"), this));
    m_templatesPopup = new QComboBox(this);
    m_templatesPopup->setObjectName(QStringLiteral("templatesPopupButton"));
    m_templatesPopup->setMinimumWidth(220);
    // QComboBox sends activated for a choice made by the user and not for setCurrentIndex(), so
    // refilling the pop-up does not select a template.
    connect(m_templatesPopup, &QComboBox::activated, this, [this](int index) { templateSelected(index); });
    top->addWidget(m_templatesPopup);
    auto* add = new QPushButton(localized("Add"), this);
    add->setObjectName(QStringLiteral("addTemplateButton"));
    // In a dialog a push button is auto-default unless told otherwise, and Return in a text field
    // could then press it.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { addImpositionLayout(); });
    top->addWidget(add);
    m_removeTemplate = new QPushButton(localized("Remove…"), this);
    m_removeTemplate->setObjectName(QStringLiteral("removeTemplateButton"));
    m_removeTemplate->setAutoDefault(false);
    connect(m_removeTemplate, &QPushButton::clicked, this, [this] { removeImpositionLayout(); });
    top->addWidget(m_removeTemplate);
    top->addStretch(1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);
    m_preview = new VRL_ImpositionPreview(split);
    m_preview->setMinimumSize(420, 480);
    // This signal has to arrive before the slot's number changes, because the handler reads the
    // old number from the template.
    connect(m_preview, &VRL_ImpositionPreview::pageSequenceEntryWillChange, this,
        [this](int side, quint64 slot) { pageSequenceEntryWillChange(side, slot); });
    connect(m_preview, &VRL_ImpositionPreview::pageSequenceEdited, this, [this] {
        // The editing of this slot is over. If the entry stayed set, later typing in the same slot
        // would match it and record no step, and the number before that typing could not be
        // brought back.
        m_typedEntry.reset();
        relayout();
    });
    // What is typed after an undo or redo is a step of its own.
    connect(m_undo, &plat::UndoManager::willUndo, this, [this] { m_typedEntry.reset(); });
    connect(m_undo, &plat::UndoManager::willRedo, this, [this] { m_typedEntry.reset(); });
    split->addWidget(m_preview);
    auto* side = new QWidget(split);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    QWidget* form = buildForm();
    // The form has its layout and its rows before the scroll area takes it, as QScrollArea
    // expects; the area then becomes its parent.
    scroll->setWidget(form);
    // The pane is as wide as the form with the scroll bar beside it, which
    // shows as soon as the form is taller than the pane: the form never
    // scrolls sideways.
    scroll->setMinimumWidth(std::max(440,
        form->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()
            + 2 * scroll->frameWidth()));
    sideLayout->addWidget(scroll, 3);
    sideLayout->addWidget(buildRules(), 1);
    split->addWidget(side);
    // Scrolling past a pop-up leaves it as it is.
    ImpositionEditor::wheelOnlyWithFocus(this);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    buildExportRow(bottom);
}

// The widgets placed here are inherited from VRL_ImpositionSheet; this class only decides where
// they go. The message takes the spare width, which pushes the others to the right.
void VRL_AdvancedImpositionsController::buildExportRow(QBoxLayout* bottom)
{
    // The message's place stays when it is hidden, so that Export and Done
    // keep their size at the right edge.
    QSizePolicy statusPolicy = m_status->sizePolicy();
    statusPolicy.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(statusPolicy);
    bottom->addWidget(m_status, 1);
    for (QWidget* w : std::initializer_list<QWidget*> { m_progress, m_cancel, m_export, m_done })
        bottom->addWidget(w);
}

// The template is selected before the preview gets the imposed document and before that is
// published, so both start from a document that already has its template and layout.
void VRL_AdvancedImpositionsController::show()
{
    const ImpositionTemplatesRead read = m_file.read();
    m_templates = read.templates;
    // From here on the list holds at least one template: first() is called on it below and again
    // after a removal, and removal stops when one is left.
    if (m_templates.isEmpty()) {
        m_templates.append(ImpositionTemplatesFile::sampleTemplate());
        saveChanges();
    }
    if (m_document)
        if (auto pdf = m_document->sourcePDFDocument())
            m_imposed->setSourceDocument(ImpositionSource::fromDocument(pdf));
    m_imposed->setDrawsPageIndex(true);
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The sheet is deleted when it ends, so a caller must not keep a plain pointer to it. The
    // handler holds a QPointer for the same reason.
    plat::Sheet::begin(
        this, window,
        [self = QPointer<VRL_AdvancedImpositionsController>(this)](int) {
            if (self)
                self->panelDidEnd();
        },
        plat::Sheet::Ownership::DeleteOnEnd);
    selectTemplate(m_templates.first());
    m_preview->setDocument(m_imposed.get());
    VRL_ImposedPagesList::publish(m_document, m_imposed, m_preview);
    // Shown last, because selecting the first template calls userChanges(), which is there to drop
    // earlier messages.
    if (!read.messages.isEmpty())
        showMessage(read.messages.join(QLatin1Char('\n')));
}

// Besides switching templates, this is how an undone step is shown: called with the template
// already selected, it reloads the rules, the pop-up and the form but skips userChanges().
// m_selected has to be set first, as the calls after it read it.
void VRL_AdvancedImpositionsController::selectTemplate(std::shared_ptr<VRL_ImpositionTemplate> t)
{
    // What was said of another template's export goes with it.
    if (t != m_selected)
        userChanges();
    m_selected = std::move(t);
    m_imposed->setImpositionTemplate(m_selected);
    // Page indexes are drawn for a template without step and repeat; with step and repeat, or with
    // no template, they are off. This overrides the value set in show().
    m_imposed->setDrawsPageIndex(m_selected && !m_selected->stepAndRepeat());
    // Another template lists its own rules.
    m_rules->setTemplate(m_selected, m_imposed.get());
    refreshPopupButton();
    updatePreview();
}

void VRL_AdvancedImpositionsController::refreshPopupButton()
{
    const QSignalBlocker block(m_templatesPopup);
    m_templatesPopup->clear();
    for (const auto& t : m_templates)
        m_templatesPopup->addItem(t->name());
    // Templates are found by object and chosen by index, so two may share a name. One that is not
    // in the list gives -1, which leaves the pop-up without a current entry.
    m_templatesPopup->setCurrentIndex(int(m_templates.indexOf(m_selected)));
    m_removeTemplate->setEnabled(m_templates.size() > 1);
}

void VRL_AdvancedImpositionsController::addImpositionLayout()
{
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setName(localized("<New Template - Change my name>"));
    m_templates.append(t);
    // The new template is written at once and its addition records no undo step.
    saveChanges();
    selectTemplate(t);
}

void VRL_AdvancedImpositionsController::removeImpositionLayout()
{
    if (m_templates.size() <= 1)
        return;
    auto* alert = new plat::Alert(this);
    alert->setAlertStyle(plat::Alert::Style::Informational);
    alert->setMessageText(localized("Do you really want to remove the current template?"));
    alert->setInformativeText(localized("Removing a template is not undoable.\n"));
    alert->addButton(localized("Remove"));
    alert->addButton(localized("Cancel"));
    alert->beginSheet(this, [self = QPointer<VRL_AdvancedImpositionsController>(this), alert](int code) {
        alert->deleteLater();
        // The answer arrives in a callback, when the sheet may be gone or the list shorter than
        // when the question was asked, so both are tested again. The template removed is the one
        // selected at that moment.
        if (!self || code != plat::Sheet::FirstButton || self->m_templates.size() <= 1)
            return;
        // Undo steps that hold this template keep it alive. Taking one back still alters it, but
        // it is not shown because the list no longer contains it.
        self->m_templates.removeAll(self->m_selected);
        self->saveChanges();
        self->selectTemplate(self->m_templates.first());
    });
}

void VRL_AdvancedImpositionsController::templateSelected(int index)
{
    if (index >= 0 && index < m_templates.size())
        selectTemplate(m_templates.at(index));
}

// ---- undo

void VRL_AdvancedImpositionsController::changeTemplate(
    const std::function<void(VRL_ImpositionTemplate&)>& change, bool full)
{
    // m_filling is set while feedbackUserSettings() fills the controls. setChecked() sends toggled
    // just as a click does, so without this test showing a template would change it and record
    // steps.
    if (m_filling || !m_selected || isWriting())
        return;
    userChanges();
    // The copy has to be taken before change runs, since change works on the template itself. A
    // step is recorded even if the settings come out the same.
    VRL_ImpositionTemplate before = settingsOf(*m_selected);
    change(*m_selected);
    recordChange(m_selected, std::move(before), localized(kChangeName));
    // A full update also refills the form, for changes that touch settings shown by other
    // controls. Otherwise the control that was used already shows its new value.
    if (full)
        updatePreview();
    else
        relayout();
}

void VRL_AdvancedImpositionsController::recordChange(const std::shared_ptr<VRL_ImpositionTemplate>& t,
    VRL_ImpositionTemplate before, const QString& actionName)
{
    // Typing into a slot's field after this change is a step of its own.
    m_typedEntry.reset();
    // The step holds the settings to put back, and on running it records the ones it replaces,
    // which is how undo and redo alternate. If a width goes from 400 to 500, the step holds 400;
    // undoing it reads 500, restores 400 and records 500 for the redo. The captured shared pointer
    // keeps the template alive as long as the step.
    m_undo->registerUndo(this, [this, t, before = std::move(before), actionName] {
        VRL_ImpositionTemplate now = settingsOf(*t);
        *t = settingsOf(before);
        recordChange(t, std::move(now), actionName);
        m_message.clear();
        // The template taken back is shown, with its own rules and form.
        if (m_templates.contains(t))
            selectTemplate(t);
    });
    m_undo->setActionName(actionName);
}

// Called ahead of each change to a slot's number, but only the first one of an editing records a
// step. Typing 12 over 5 records 5 at the "1"; at the "2" m_typedEntry already matches and nothing
// is added, so one undo brings back 5.
void VRL_AdvancedImpositionsController::pageSequenceEntryWillChange(int side, quint64 slot)
{
    const std::shared_ptr<VRL_ImpositionTemplate> t = m_selected;
    // The preview's side and slot mean something only for the template it draws. Applied to
    // another one, they would record an unrelated number.
    if (!t || m_imposed->impositionTemplate() != t)
        return;
    const PageSequenceEntry entry { t.get(), side, slot };
    if (m_typedEntry == entry)
        return;
    const QList<qint64>& sequence = side == 0 ? t->pageSequenceFrontSide() : t->pageSequenceBackSide();
    // slot is unsigned, so testing the upper end is enough. An empty sequence refuses every slot.
    if (slot >= quint64(sequence.size()))
        return;
    m_message.clear();
    recordPageSequenceEntry(t, side, slot, sequence.at(qsizetype(slot)));
    m_typedEntry = entry;
}

void VRL_AdvancedImpositionsController::recordPageSequenceEntry(
    const std::shared_ptr<VRL_ImpositionTemplate>& t, int side, quint64 slot, qint64 value)
{
    // Only the one number is kept, not a copy of all settings. By the time the step runs the
    // sequence may have become shorter; the step then does nothing and records no opposite.
    m_undo->registerUndo(this, [this, t, side, slot, value] {
        const QList<qint64>& sequence = side == 0 ? t->pageSequenceFrontSide() : t->pageSequenceBackSide();
        if (slot >= quint64(sequence.size()))
            return;
        // Copied as a value before setSlotIndexOfSide() runs, because sequence may refer to the
        // very list that call changes. This number goes into the opposite step.
        const qint64 now = sequence.at(qsizetype(slot));
        // An open field would show the number taken back: its editing ends.
        m_preview->endEditingPageSequence();
        m_typedEntry.reset();
        t->setSlotIndexOfSide(slot, side, value);
        recordPageSequenceEntry(t, side, slot, now);
        m_message.clear();
        if (m_templates.contains(t))
            selectTemplate(t);
    });
    m_undo->setActionName(localized(kChangeName));
}

// ---- the form's values

void VRL_AdvancedImpositionsController::feedbackUserSettings()
{
    if (!m_selected)
        return;
    // Nothing may return between here and the reset below, or changeTemplate() would go on
    // ignoring the user's edits.
    m_filling = true;
    for (const TemplateForm::Field& field : TemplateForm::textFields()) {
        QLineEdit* edit = m_fields.value(field.name);
        // A field still waiting to apply what the user typed keeps it.
        if (!edit || (m_pending.value(field.name, nullptr) && m_pending.value(field.name)->isActive()))
            continue;
        // Length fields format the number themselves. A percentage is written with the user's
        // locale and up to six significant digits, and controlTextAction() reads it back with the
        // same locale: 12.5 shows as 12,5 where the comma is the decimal sign.
        if (auto* metrics = qobject_cast<TQMetricsTextField*>(edit))
            metrics->setValue(field.value(*m_selected));
        else
            edit->setText(field.kind == TemplateForm::Kind::Percent
                    ? QLocale().toString(field.value(*m_selected).toDouble(), 'g', 6)
                    : field.value(*m_selected).toString());
    }
    for (const TemplateForm::CheckBox& box : TemplateForm::checkBoxes())
        if (QCheckBox* check = m_checkBoxes.value(box.name))
            check->setChecked(box.value(*m_selected));
    // A stored value past the last item selects nothing: 5 in a pop-up of four items gives -1.
    for (const TemplateForm::Choice& choice : TemplateForm::choices())
        if (QComboBox* popup = m_choices.value(choice.name))
            popup->setCurrentIndex(
                choice.value(*m_selected) < popup->count() ? choice.value(*m_selected) : -1);
    // Entry 0 is not a choice but a line telling the present binding, so the pop-up returns to it
    // after each refill.
    m_bindingOptions->setItemText(0, TemplateCommands::bindingStatusText(*m_selected));
    m_bindingOptions->setCurrentIndex(0);
    // Bit n belongs to the nth box in m_positions: marks of 5, binary 101, check boxes 0 and 2.
    for (int bit = 0; bit < m_positions.size(); ++bit)
        m_positions[bit]->setChecked(m_selected->drawnRegistrationMarks() & (quint64(1) << bit));
    for (const auto& [well, color] : m_wells)
        well->setColor(color(*m_selected));
    m_filling = false;
    refreshRules();
    m_preview->layoutDocumentView();
}

void VRL_AdvancedImpositionsController::fieldEdited(const QString& fieldName)
{
    // A field's timer is made at its first edit and then stays in m_pending, so isActive(), not
    // its presence there, tells whether text is waiting. Starting a running timer begins the delay
    // again, so each keystroke puts the change off.
    QTimer* timer = m_pending.value(fieldName);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kCoalescingDelayMs);
        connect(timer, &QTimer::timeout, this, [this, fieldName] { controlTextAction(fieldName); });
        m_pending.insert(fieldName, timer);
    }
    timer->start();
}

void VRL_AdvancedImpositionsController::applyPendingFields()
{
    // Fields are applied in the hash's order, not the order of typing, each as its own step.
    // controlTextAction() may set a field's text, but setText() does not send textEdited, so no
    // timer is inserted while this loop walks the hash.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.value()->isActive()) {
            it.value()->stop();
            controlTextAction(it.key());
        }
}

void VRL_AdvancedImpositionsController::controlTextAction(const QString& fieldName, const QString& typed)
{
    QLineEdit* edit = m_fields.value(fieldName);
    const TemplateForm::Field* field = TemplateForm::textField(fieldName);
    if (!edit || !field || !m_selected || isWriting())
        return;
    auto* metrics = qobject_cast<TQMetricsTextField*>(edit);
    // A refused value gives the field back what the template keeps.
    const auto refuse = [&](const QString& why) {
        showMessage(why);
        if (metrics)
            metrics->setValue(field->value(*m_selected));
        else
            edit->setText(field->value(*m_selected).toString());
    };
    // The test is for null, not empty: an empty text handed over by a length field still counts as
    // what was typed.
    const QString text = typed.isNull() ? edit->text() : typed;
    QVariant value = text;
    if (metrics) {
        const ImpositionResult<double> length
            = ImpositionEditor::typedLength(metrics->formatter().get(), text, field->minimum, field->maximum);
        if (!length.ok())
            return refuse(length.error);
        value = *length.value;
    } else if (field->kind == TemplateForm::Kind::Percent) {
        bool ok = false;
        // The sign and the spaces around the number are dropped, so "75 %" is passed on as 75, not
        // 0.75. Whether 75 is acceptable is left to TemplateForm::apply().
        const double number = QLocale().toDouble(edit->text().remove(QLatin1Char('%')).trimmed(), &ok);
        if (!ok)
            return refuse(localized("Enter a number."));
        value = number;
    }
    userChanges();
    VRL_ImpositionTemplate before = settingsOf(*m_selected);
    const ImpositionStatus status = TemplateForm::apply(*m_selected, fieldName, value);
    if (!status.ok())
        return refuse(status.error); // nothing changed
    // Recorded only once the value is accepted, so a refused one leaves no step behind.
    recordChange(m_selected, std::move(before), localized(kChangeName));
    // The pop-up lists the template names, which are text, so it is rebuilt. Text is also written
    // to the file at once, while lengths and percentages wait for a later save.
    if (field->kind == TemplateForm::Kind::Text) {
        refreshPopupButton();
        saveChanges();
    }
    // The form is not refilled here, which leaves the cursor and the text of the other fields
    // alone.
    relayout();
}

void VRL_AdvancedImpositionsController::relayout()
{
    // The layout comes first, since the preview and the published pages list show its result.
    m_imposed->layoutImposition();
    refreshStatus();
    m_preview->layoutDocumentView();
    VRL_ImposedPagesList::laidOut(m_document, m_imposed);
}

void VRL_AdvancedImpositionsController::updatePreview()
{
    relayout();
    feedbackUserSettings();
}

void VRL_AdvancedImpositionsController::saveChanges()
{
    // The whole list is written each time. A failure is only reported; the templates stay in
    // memory and the next save tries them again.
    const ImpositionStatus status = m_file.write(m_templates);
    if (!status.ok())
        showMessage(status.error);
}

// ---- closing

void VRL_AdvancedImpositionsController::endFieldEditing()
{
    // Applying a field stops its timer, so the editingFinished that the loss of focus sends finds
    // nothing waiting and no text is applied twice. dismiss() does the two in the other order for
    // the same result.
    applyPendingFields();
    setFocus();
}

void VRL_AdvancedImpositionsController::dismiss()
{
    if (isWriting())
        return;
    setFocus();
    // What was typed and still waits is applied before the sheet ends.
    applyPendingFields();
    plat::Sheet::end(this, plat::Sheet::OK);
}

void VRL_AdvancedImpositionsController::panelDidEnd()
{
    // show() ignores the end code, so the edits are written however the sheet ends.
    saveChanges();
    VRL_ImposedPagesList::withdraw(m_document, m_imposed);
    m_preview->setDocument(nullptr);
}

// ---- export

QString VRL_AdvancedImpositionsController::proposedFileName(
    const QString& baseName, const QString& templateName)
{
    // Without a base name, a template called Sample gives "Untitled (Sample).pdf".
    const QString base = baseName.isEmpty() ? localized("Untitled") : baseName;
    return base + BookletImposition::fillFormat(localized(" (%@)"), QStringLiteral("%@"), { templateName })
        + QStringLiteral(".pdf");
}

void VRL_AdvancedImpositionsController::exportImposition()
{
    if (!m_selected)
        return;
    QString base;
    // completeBaseName() drops only the last suffix: "Report.v2.pdf" gives "Report.v2". A document
    // without a file leaves base empty.
    if (m_document && !m_document->fileUrl().isEmpty())
        base = QFileInfo(m_document->fileUrl().toLocalFile()).completeBaseName();
    askAndExport(proposedFileName(base, m_selected->name()));
}

PDFVarnelDocument* VRL_AdvancedImpositionsController::varnelDocument() const
{
    return m_document;
}
