/*
 * Fills a small form with a note's author, text and date, and writes the edits back when the
 * popover closes. The constructors build the widgets and then run finishSetup(), which ties stored
 * values to their fields inside m_commit; popoverWillClose() runs that commit. The icon takes
 * another path: choosing one changes the note at once and puts the inverse in m_ownUndo.
 */
#include "inspectors/NotePopovers.h"

#include "canvas/VRL_PDFView.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

VRL_PopupAnnotationPopoverController::VRL_PopupAnnotationPopoverController(PDFVarnelDocument* document,
    VRL_PDFView* canvas, std::shared_ptr<plat::PDFAnnotation> annotation, QWidget* parent)
    : VRL_PopupAnnotationPopoverController(document, canvas, std::move(annotation), true, parent)
{
}

VRL_PopupAnnotationPopoverController::VRL_PopupAnnotationPopoverController(PDFVarnelDocument* document,
    VRL_PDFView* canvas, std::shared_ptr<plat::PDFAnnotation> annotation, bool setUpNow, QWidget* parent)
    : VRL_InspectorPopover(document, canvas, parent)
    , m_annotation(std::move(annotation))
    , m_commit(text("Edit note annotation"))
    , m_ownUndo(std::make_unique<plat::UndoManager>())
{
    setObjectName(QStringLiteral("VRL_PopupAnnotationPopoverController"));
    m_commit.keepAppearanceOf(m_annotation);
    m_grid = new QGridLayout(this);
    m_userName = new QLineEdit;
    m_contents = new QPlainTextEdit;
    m_contents->setMinimumSize(260, 120);
    m_lastModified = new QLabel;
    m_grid->addWidget(new QLabel(text("User:")), 0, 0);
    m_grid->addWidget(m_userName, 0, 1);
    // Row 1 stays free here; the anchored note puts its icon row there.
    m_grid->addWidget(m_contents, 2, 0, 1, 2);
    m_grid->addWidget(m_lastModified, 3, 0, 1, 2);
    m_contents->installEventFilter(this);

    // Absent values show as empty fields; a missing date stays missing.
    m_userName->setText(m_annotation->userName());
    m_contents->setPlainText(m_annotation->contents());
    m_lastModified->setText(lastModifiedText(m_annotation->modificationDate()));
    // While this constructor runs, a virtual call does not reach a subclass. A subclass with its
    // own addMiddleEntries() therefore passes false and calls finishSetup() once its members
    // exist.
    if (setUpNow)
        finishSetup();
}

VRL_PopupAnnotationPopoverController::~VRL_PopupAnnotationPopoverController() = default;

void VRL_PopupAnnotationPopoverController::finishSetup()
{
    plat::PDFAnnotation* a = m_annotation.get();
    // The entries hold the raw pointer; m_annotation is declared before m_commit and so keeps the
    // annotation alive for as long as they exist. An emptied field is written as a null string.
    m_commit.addText(
        QStringLiteral("contents"), [a] { return a->contents(); },
        [this] { return m_contents->toPlainText(); },
        [a](const QString& v) { undoableSetContents(*a, v.isEmpty() ? QString() : v); });
    addMiddleEntries(m_commit);
    addUserNameEntry(m_commit, a, [this] { return m_userName->text(); });
}

VRL_InspectorPopover::Selectable VRL_PopupAnnotationPopoverController::inspectedObject() const
{
    Selectable s;
    s.annotation = m_annotation;
    return s;
}

QWidget* VRL_PopupAnnotationPopoverController::initialFirstResponder() const
{
    return m_contents;
}

QString VRL_PopupAnnotationPopoverController::lastModifiedText(const QDateTime& date)
{
    const QString when
        = date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QStringLiteral("--");
    return text("Last Modified: %@").replace(QLatin1String("%@"), when);
}

bool VRL_PopupAnnotationPopoverController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contents && event->type() == QEvent::KeyPress && m_returnEndsEditing) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            m_contents->clearFocus();
            // Reporting the key as handled keeps a line break out of the text.
            return true;
        }
    }
    return VRL_InspectorPopover::eventFilter(watched, event);
}

void VRL_PopupAnnotationPopoverController::popoverWillClose()
{
    if (m_commit.hasCommitted())
        return;
    // Focus is taken away before the commit, so that whatever a field does on losing focus has
    // already happened.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_commit.commit(undoManager());
}

// ---- the anchored note -------------------------------------------------------------------------------

VRL_AnchoredTextAnnotationPopoverController::VRL_AnchoredTextAnnotationPopoverController(
    PDFVarnelDocument* document, VRL_PDFView* canvas, std::shared_ptr<plat::PDFAnnotationText> note,
    QWidget* parent)
    : VRL_PopupAnnotationPopoverController(document, canvas, note, false, parent)
    , m_note(std::move(note))
{
    setObjectName(QStringLiteral("VRL_AnchoredTextAnnotationPopoverController"));
    m_returnEndsEditing = false;
    m_icon = new QComboBox;
    // The position in the list is the icon type itself: type 0 is "Comment", type 2 is "Note".
    // Reordering the titles would store the wrong types.
    for (const char* title : { "Comment", "Key", "Note", "Help", "New Paragraph", "Paragraph", "Insert" })
        m_icon->addItem(text(title));
    m_icon->setCurrentIndex(m_note->iconType());
    m_grid->addWidget(new QLabel(text("Icon:")), 1, 0);
    m_grid->addWidget(m_icon, 1, 1);
    // The activated signal comes from a user's choice, not from setCurrentIndex(), so resetting
    // the box during undo does not lead back here.
    connect(m_icon, &QComboBox::activated, this, [this](int index) {
        undoableSetIconType(index);
        m_ownUndo->setActionName(text("Change note icon"));
    });
    finishSetup();
}

// Undo runs this same method with the former value. Going from 2 to 5 registers 2; undoing that
// calls the method with 2, which registers 5 in turn.
void VRL_AnchoredTextAnnotationPopoverController::undoableSetIconType(int iconType)
{
    const int old = m_note->iconType();
    if (old == iconType)
        return;
    m_ownUndo->registerUndo(this, [this, old] { undoableSetIconType(old); });
    m_note->setIconType(iconType);
    // After a user's choice the box already shows the new icon; on undo or redo it has to follow.
    if (m_ownUndo->isUndoing() || m_ownUndo->isRedoing())
        m_icon->setCurrentIndex(iconType);
    propagateChangesWithRect(*m_note);
}

void VRL_AnchoredTextAnnotationPopoverController::addMiddleEntries(VRL_InspectorCommit& commit)
{
    plat::PDFAnnotationText* note = m_note.get();
    // The leading :: picks the free function that takes the annotation; the member of the same
    // name would register with m_ownUndo instead.
    commit.addLive<int>(
        QStringLiteral("icon"), [note] { return note->iconType(); },
        [note](const int& v) { note->setIconType(v); },
        [note](const int& v) { ::undoableSetIconType(*note, v); });
}
