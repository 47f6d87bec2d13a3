/*
 * Lets the user type, step or detect an angle, shows it at once on the master page, and applies it
 * to that page, the selected pages or all pages. An open controller works on the canvas through
 * the VRL_FreeRotationCanvas interface, which CanvasSeam forwards to a VRL_PDFView. Previews
 * change the page without an undo entry and set m_previewed, so each way out has to take them
 * back: Rotate does so just before its undoable change, Cancel and other closings through
 * restoreInitialRotation. The popover's aboutToClose has to arrive before closed, because the page
 * is restored in the first and the canvas leaves rotation mode in the second.
 */
#include "pagetools/FreeRotationPopover.h"

#include "canvas/CanvasTypes.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentStrings.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Stepper.h"
#include "shapes/Shape.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using VRL_DocumentStrings::text;

// The rotation of the page's detached contents; 0 while it has none.
double contentsRotation(const VRL_PDFPage& page)
{
    // The cast gives null both for a page without contents and for contents that are not a
    // VRL_Shape; either way the angle is 0.
    const auto* contents = dynamic_cast<const VRL_Shape*>(page.detachedContents().get());
    return contents ? contents->rotation() : 0.0;
}

// The program's canvas behind the popover.
class CanvasSeam : public VRL_FreeRotationCanvas
{
public:
    explicit CanvasSeam(VRL_PDFView& canvas)
        : m_canvas(&canvas)
    {
    }

    void rotatePagesToAngle(
        double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable) override
    {
        if (m_canvas)
            m_canvas->rotatePagesToAngle(degrees, pages, undoable);
    }
    void deskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages) override
    {
        // The last argument is true here and false in previewDeskew: only the deskew applied by
        // Rotate may leave an undo entry.
        if (m_canvas)
            m_canvas->autoDeskewPages(pages, m_canvas->displayBox(), true);
    }
    void previewDeskew(const std::shared_ptr<VRL_PDFPage>& page, std::function<void(double)> done) override
    {
        // Without a canvas or page, `done` is not called at all.
        if (!m_canvas || !page)
            return;
        // The callback receives no angle, so it is read from the page's contents once the deskew
        // is through. Capturing the shared pointer keeps the page alive until then.
        m_canvas->autoDeskewPages({ page }, m_canvas->displayBox(), false,
            [page, done = std::move(done)] { done(contentsRotation(*page)); });
    }
    QList<std::shared_ptr<VRL_PDFPage>> pagesForScope(
        const std::shared_ptr<VRL_PDFPage>& page, int scope) const override
    {
        return m_canvas ? m_canvas->pagesForScope(page, scope) : QList<std::shared_ptr<VRL_PDFPage>>();
    }
    void closePopover() override
    {
        if (m_canvas)
            m_canvas->closePopover();
    }
    void endFreeRotationMode() override
    {
        if (!m_canvas)
            return;
        m_canvas->setViewMode(VRLViewModeText);
        m_canvas->setPageSplitType(VRLPageSplitNone);
        m_canvas->setNeedsDisplay(true);
    }

private:
    // Becomes null when the view is destroyed; every forwarding method tests it and then does
    // nothing or returns an empty list.
    QPointer<VRL_PDFView> m_canvas;
};

// AltGr counts as Alt. NoModifier tells eventFilter that the key has no bearing on the scope.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

VRL_FreeRotationViewController::VRL_FreeRotationViewController(
    std::unique_ptr<VRL_FreeRotationCanvas> canvas, std::shared_ptr<VRL_PDFPage> masterPage, QWidget* parent)
    : QWidget(parent)
    , m_canvas(std::move(canvas))
    , m_masterPage(std::move(masterPage))
{
    setObjectName(QStringLiteral("VRL_FreeRotationViewController"));
    m_rotationLabel = new QLabel(this);
    m_degreesField = new QLineEdit(this);
    m_degreesField->setObjectName(QStringLiteral("degreesTextField"));
    m_degreesField->setAlignment(Qt::AlignRight);
    m_degreesField->setFixedWidth(80);
    m_degreesStepper = new plat::Stepper(this);
    // Negative angles are allowed while editing; normalizedAngle converts them when Rotate applies
    // the angle.
    m_degreesStepper->setRange(-360, 360);
    m_degreesStepper->setIncrement(1);
    m_degreesStepper->setValueWraps(false);
    m_deskewCheckbox = new QCheckBox(this);
    m_deskewCheckbox->setObjectName(QStringLiteral("deskewCheckbox"));
    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    QFont small = m_hintLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_hintLabel->setFont(small);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_rotateButton = new QPushButton(this);
    m_rotateButton->setObjectName(QStringLiteral("rotateButton"));
    m_rotateButton->setDefault(true);

    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(m_rotationLabel);
    angleRow->addWidget(m_degreesField);
    angleRow->addWidget(m_degreesStepper);
    angleRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_rotateButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(angleRow);
    layout->addWidget(m_deskewCheckbox);
    layout->addWidget(m_hintLabel);
    layout->addLayout(buttons);

    // textEdited fires for the user's typing but not for setText, so showRotation can write the
    // field without coming back here.
    connect(m_degreesField, &QLineEdit::textEdited, this, &VRL_FreeRotationViewController::degreesTextEdited);
    // Return tidies the field: after "abc" it beeps, the angle stays as it was, and showRotation
    // puts that angle back in place of the text.
    connect(m_degreesField, &QLineEdit::returnPressed, this, [this] {
        if (!isAngleText(m_degreesField->text()))
            plat::Beep::play();
        degreesTextEdited(m_degreesField->text());
        showRotation();
    });
    connect(m_degreesStepper, &plat::Stepper::stepped, this, [this](double value) { setRotation(value); });
    // Uses clicked rather than toggled, so the setChecked call inside deskewStateChanged does not
    // run the handler again.
    connect(m_deskewCheckbox, &QCheckBox::clicked, this, [this](bool on) { deskewStateChanged(on); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_rotateButton, &QPushButton::clicked, this, [this] { rotate(); });
    m_degreesField->installEventFilter(this);
    // The application-wide filter sees Alt and Shift whichever widget has the focus. Keys sent to
    // the field can pass both filters, which merely sets the same scope twice.
    qApp->installEventFilter(this);

    // The opening: the master page's angle, deskew off, the scope 0 whatever
    // keys are held until they change.
    m_rotation = m_masterPage ? contentsRotation(*m_masterPage) : 0.0;
    // Kept unchanged as the angle to go back to on Cancel and before the undoable step.
    m_initialRotation = m_rotation;
    m_deskewCheckbox->setChecked(false);
    localize();
    showRotation();
}

VRL_FreeRotationViewController::~VRL_FreeRotationViewController()
{
    qApp->removeEventFilter(this);
}

VRL_FreeRotationViewController* VRL_FreeRotationViewController::showInCanvas(
    VRL_PDFView& canvas, const std::shared_ptr<VRL_PDFPage>& page)
{
    if (!page)
        return nullptr;
    // An open popover is closed before the new controller is built, since the constructor takes
    // the page's angle at that moment as the one to restore.
    if (plat::Popover* shown = canvas.popover(); shown && shown->isShown()) {
        shown->setAnimates(false);
        shown->close();
    }
    auto* controller = new VRL_FreeRotationViewController(std::make_unique<CanvasSeam>(canvas), page);
    plat::Popover* popover = canvas.setupPopoverWithController(controller);
    connect(
        popover, &plat::Popover::aboutToClose, controller, &VRL_FreeRotationViewController::popoverWillClose);
    connect(popover, &plat::Popover::closed, controller, &VRL_FreeRotationViewController::popoverDidClose);
    // A one-point rectangle at the last mouse press serves as the anchor.
    popover->show(
        QRect(canvas.mouseDownPoint().toPoint(), QSize(1, 1)), canvas.viewport(), plat::Popover::Edge::MaxY);
    // With the text selected, the first digit typed replaces the old angle.
    controller->m_degreesField->setFocus(Qt::PopupFocusReason);
    controller->m_degreesField->selectAll();
    return controller;
}

void VRL_FreeRotationViewController::install()
{
    VRL_PDFView::setFreeRotationSettingsPresenter(
        [](VRL_PDFView& canvas, const std::shared_ptr<VRL_PDFPage>& page) { showInCanvas(canvas, page); });
}

void VRL_FreeRotationViewController::uninstall()
{
    VRL_PDFView::setFreeRotationSettingsPresenter({});
}

namespace {

const QRegularExpression& leadingNumberPattern()
{
    // Matches a number at the start and ignores what follows: "12.5abc" gives 12.5, ".5" is
    // accepted, and a half-typed "1e" gives 1. A lone "-" or "." does not match.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    return number;
}

} // namespace

// Empty text counts as an angle and reads as 0, so clearing the field previews 0. A lone "-" is
// refused, which leaves the preview alone until a digit follows.
bool VRL_FreeRotationViewController::isAngleText(const QString& typed)
{
    return typed.trimmed().isEmpty() || leadingNumberPattern().match(typed).hasMatch();
}

double VRL_FreeRotationViewController::leadingNumber(const QString& typed)
{
    const QRegularExpressionMatch match = leadingNumberPattern().match(typed);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // Parsed as a float, so a number beyond its range, such as 1e99, fails and gives 0.
    const float value = match.captured(0).trimmed().toFloat(&ok);
    return ok ? double(value) : 0.0;
}

// Shifts by one turn at most, which is enough for the stepper's range: -90 gives 270, 370 gives
// 10, while 0 and 360 stay as they are.
double VRL_FreeRotationViewController::normalizedAngle(double degrees)
{
    if (degrees < 0)
        return 360 - std::abs(degrees);
    if (degrees > 360)
        return degrees - 360;
    return degrees;
}

void VRL_FreeRotationViewController::localize()
{
    m_rotationLabel->setText(text("Rotation:"));
    m_cancelButton->setText(text("Cancel"));
    m_deskewCheckbox->setText(text("Deskew"));
    m_hintLabel->setText(text("Hold down the alt key to rotate selected pages\nHold down the alt and shift "
                              "keys to rotate all pages"));
    updateRotateButtonTitle();
    if (layout())
        layout()->activate();
}

void VRL_FreeRotationViewController::updateRotateButtonTitle()
{
    static const char* const rotateTitles[] = { "Rotate", "Rotate Selected", "Rotate All" };
    static const char* const deskewTitles[] = { "Deskew", "Deskew Selected", "Deskew All" };
    // The scope is the index into both title lists, so their order must follow the scope values;
    // the clamp keeps it within the three entries. Scope 1 with deskew on gives "Deskew Selected".
    const int scope = std::clamp(m_applicationScope, 0, 2);
    m_rotateButton->setText(text(m_autoDeskew ? deskewTitles[scope] : rotateTitles[scope]));
}

// Alt decides whether more than the one page is meant; Shift alone still means the single page.
// The call also sets the enabled state of field and stepper, which deskewStateChanged relies on
// for the stepper.
void VRL_FreeRotationViewController::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (option && shift)
        m_applicationScope = VRLApplicationScopeAllPages;
    else if (option)
        m_applicationScope = VRLApplicationScopeSelectedPages;
    else
        m_applicationScope = VRLApplicationScopePage;
    updateRotateButtonTitle();
    m_degreesField->setEnabled(!m_autoDeskew);
    m_degreesStepper->setEnabled(!m_autoDeskew);
}

void VRL_FreeRotationViewController::showRotation()
{
    // Seven digits hide the rounding of the float parse: a typed 12.34 shows as 12.34 again.
    m_degreesField->setText(QString::number(m_rotation, 'g', 7));
    // Keeps the stepper from reporting this value as a step by the user, which would start another
    // preview.
    const QSignalBlocker block(m_degreesStepper);
    m_degreesStepper->setValue(m_rotation);
}

void VRL_FreeRotationViewController::setRotation(double degrees)
{
    m_rotation = degrees;
    showRotation();
    updatePreviewCanvas();
}

void VRL_FreeRotationViewController::degreesTextEdited(const QString& typed)
{
    // Text without a number is refused: the angle stays as it was.
    if (!isAngleText(typed))
        return;
    // The field is not rewritten here, unlike in setRotation: turning "12." into "12" would take
    // away the point while the user is still typing.
    m_rotation = leadingNumber(typed);
    const QSignalBlocker block(m_degreesStepper);
    m_degreesStepper->setValue(m_rotation);
    updatePreviewCanvas();
}

void VRL_FreeRotationViewController::updatePreviewCanvas()
{
    // Once closing has begun, a preview would overwrite the restored or applied angle.
    if (!m_masterPage || m_closing)
        return;
    m_previewed = true;
    // The preview gets the angle as entered, for instance -90; only Rotate normalizes it.
    m_canvas->rotatePagesToAngle(m_rotation, { m_masterPage }, false);
}

void VRL_FreeRotationViewController::deskewStateChanged(bool on)
{
    m_autoDeskew = on;
    if (m_deskewCheckbox->isChecked() != on)
        m_deskewCheckbox->setChecked(on);
    m_degreesField->setEnabled(!on);
    if (on && m_masterPage && !m_closing) {
        // The preview of the detected angle registers nothing either: a
        // popover closed without Rotate leaves no undo entry behind.
        m_previewed = true;
        // The detected angle may arrive after the popover has closed or the controller is gone,
        // and is then dropped.
        QPointer<VRL_FreeRotationViewController> self(this);
        m_canvas->previewDeskew(m_masterPage, [self](double angle) {
            if (!self || self->m_closing)
                return;
            self->m_rotation = angle;
            self->showRotation();
        });
    }
    // Takes the keys held right now, as the title depends on both deskew and scope. Switching
    // deskew off sends no preview and keeps the detected angle as the current one.
    flagsChanged(plat::ModifierKeys::toQt(plat::ModifierKeys::current()));
}

void VRL_FreeRotationViewController::rotate()
{
    if (m_closing)
        return;
    // Set before the popover closes, so popoverWillClose does not undo the rotation just
    // requested.
    m_committed = true;
    if (m_masterPage) {
        const QList<std::shared_ptr<VRL_PDFPage>> pages
            = m_canvas->pagesForScope(m_masterPage, m_applicationScope);
        // The previews go first, so the step undoes to the angle from the
        // opening; the queue keeps these requests after every preview.
        if (m_previewed)
            m_canvas->rotatePagesToAngle(m_initialRotation, { m_masterPage }, false);
        // For a page opened at 5 and previewed at 30, the request above returns it to 5 and this
        // one makes the undoable step to 30, so undo leads back to 5. An empty scope changes no
        // page.
        if (!pages.isEmpty()) {
            if (m_autoDeskew)
                m_canvas->deskewPages(pages);
            else
                m_canvas->rotatePagesToAngle(normalizedAngle(m_rotation), pages, true);
        }
    }
    closePopover();
}

void VRL_FreeRotationViewController::cancel()
{
    if (m_closing)
        return;
    restoreInitialRotation();
    closePopover();
}

void VRL_FreeRotationViewController::restoreInitialRotation()
{
    m_rotation = m_initialRotation;
    if (m_previewed && m_masterPage)
        m_canvas->rotatePagesToAngle(m_initialRotation, { m_masterPage }, false);
    // Lets cancel and the popoverWillClose that follows both call this, with the second call
    // sending nothing.
    m_previewed = false;
}

void VRL_FreeRotationViewController::closePopover()
{
    m_canvas->closePopover();
}

// Also covers closings that use neither button: without a Rotate the preview is taken back here.
// m_closing is set last and from then on blocks previews, Rotate and Cancel.
void VRL_FreeRotationViewController::popoverWillClose()
{
    if (m_closing)
        return;
    if (!m_committed)
        restoreInitialRotation();
    m_closing = true;
}

void VRL_FreeRotationViewController::popoverDidClose()
{
    m_closing = true;
    m_canvas->endFreeRotationMode();
}

bool VRL_FreeRotationViewController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape in the field acts as Cancel and is consumed, so no other handler sees it.
    if (watched == m_degreesField && type == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    // Option and Shift change the scope while the popover is up. The key's
    // own modifier is counted as it goes down or up, whatever the platform
    // reports with the event.
    if (const Qt::KeyboardModifier changed = modifierOfKey(key->key());
        changed != Qt::NoModifier && isVisible() && !key->isAutoRepeat()) {
        // Example: if Alt goes down and the event reports no modifiers, the flag is added and the
        // scope becomes the selected pages; when Alt comes up it is cleared, even if the event
        // still lists it.
        Qt::KeyboardModifiers modifiers = key->modifiers();
        modifiers.setFlag(changed, type == QEvent::KeyPress);
        flagsChanged(modifiers);
    }
    return QWidget::eventFilter(watched, event);
}
