/*
 * Two popovers edit a page's boxes live and then turn the result into one undoable document
 * change. Edits of boxes and scaling settings go straight to the page and are recorded in the
 * popover's own undo manager, apart from the document's. commit() notes the edited values, calls
 * restore() to put back those from opening, and applies the edits again through undoable calls.
 * The held modifier keys choose how many pages are changed. Closing without a completed commit
 * restores the page. The base class handles modifiers, local undo and closing; the subclasses
 * supply restore() and commit().
 */
#include "canvas/CropAndShiftPopovers.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/VRL_PDFView.h"

#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Stepper.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

QString filled(const char* format, const QString& value)
{
    // The format is translated before the value goes in, so a translation can place %@ where its
    // grammar needs it. Untranslated, "Change %@" with "Crop Box" gives "Change Crop Box".
    return text(format).replace(QLatin1String("%@"), value);
}

// The application's length formatter (points when the program has none).
std::shared_ptr<const TQMetricsFormatter> lengthFormatter()
{
    // The shared formatter is only borrowed from the services, so its shared_ptr gets a deleter
    // that does nothing.
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (const TQMetricsFormatter* shared = services->metricsFormatter())
            return std::shared_ptr<const TQMetricsFormatter>(shared, [](const TQMetricsFormatter*) {});
    static const auto points = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QString());
    return points;
}

// One unit of the preferred unit, in points: the steppers' increment.
double oneUnit()
{
    QVariant value;
    // Parsing "1" with the formatter converts one display unit to points, for example 72 when
    // lengths are shown in inches. A failed or non-positive result falls through to 1, so the
    // steppers get a positive increment.
    if (lengthFormatter()->getObjectValue(&value, QStringLiteral("1"), nullptr) && value.toDouble() > 0)
        return value.toDouble();
    return 1;
}

TQMetricsTextField* lengthField(QWidget* parent)
{
    auto* field = new TQMetricsTextField(parent);
    field->setFormatter(lengthFormatter());
    field->setMinimumWidth(90);
    return field;
}

plat::Stepper* lengthStepper(QWidget* parent)
{
    auto* stepper = new plat::Stepper(parent);
    // Origins and insets can be negative, so the stepper itself limits nothing that matters; the
    // resulting box is tested for area when it is applied.
    stepper->setRange(-FLT_MAX, FLT_MAX);
    stepper->setIncrement(oneUnit());
    return stepper;
}

// The comparison is strict, so a zero or negative side fails. Insets of 400 and 300 in a media box
// 600 wide leave -100, which is no area.
bool hasArea(const QRectF& r)
{
    return r.width() > 0 && r.height() > 0;
}

} // namespace

// ---- shared ----------------------------------------------------------------------------------------

VRL_PageGeometryPopover::VRL_PageGeometryPopover(
    VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page, QStringList titles)
    : m_canvas(&canvas)
    , m_page(std::move(page))
    , m_undoManager(std::make_unique<plat::UndoManager>())
    , m_titles(std::move(titles))
{
    // The titles are indexed by VRLApplicationScope: 0 for the page, 1 for the selected pages, 2
    // for all pages. Subclasses must pass them in that order.
    m_actionButton = new QPushButton(m_titles.value(0), this);
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setDefault(true);
    m_cancelButton = new QPushButton(text("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    // Undo and redo act on the popover's own manager, and only while the focus is inside the
    // popover, so they step through live edits and not through the document's history.
    auto* undo = new QShortcut(QKeySequence::Undo, this, [this] { m_undoManager->undo(); });
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    auto* redo = new QShortcut(QKeySequence::Redo, this, [this] { m_undoManager->redo(); });
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    // The filter sits on the application, because the modifier keys must be noticed whichever
    // widget has the focus.
    qApp->installEventFilter(this);
}

VRL_PageGeometryPopover::~VRL_PageGeometryPopover()
{
    qApp->removeEventFilter(this);
    // The registered closures capture this, so they are dropped before the object goes away.
    m_undoManager->removeAllActions();
}

// Subclass constructors call this last, once their widgets exist and the values at opening are
// stored, because a click leads straight to commit().
void VRL_PageGeometryPopover::connectPopover()
{
    connect(m_actionButton, &QPushButton::clicked, this, [this] {
        // The modifiers are read again at the click, so the scope matches the keys held at that
        // moment even if a key event never reached the filter.
        flagsChanged(plat::ModifierKeys::toQt(plat::ModifierKeys::current()));
        commit();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeCanvasPopover(); });
    // Sets the right button title at once when Alt is already held as the popover opens.
    flagsChanged(plat::ModifierKeys::toQt(plat::ModifierKeys::current()));
}

void VRL_PageGeometryPopover::popoverWillClose()
{
    // Closing can be reached by more than one route; only the first call does the work.
    if (m_closing)
        return;
    m_closing = true;
    // Focus is taken away before restore(), so an edit that the loss of focus sets off cannot
    // overwrite the restored values.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // After a completed commit the page already holds the wanted values, and restoring would
    // discard them.
    if (!m_committed)
        restore();
    if (m_canvas)
        m_canvas->layoutDocumentView();
}

// Alt alone means the selected pages and Alt with Shift all pages. Shift without Alt changes
// nothing and leaves the scope at the single page.
void VRL_PageGeometryPopover::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::AltModifier) && (modifiers & Qt::ShiftModifier))
        m_applicationScope = VRLApplicationScopeAllPages;
    else if (modifiers & Qt::AltModifier)
        m_applicationScope = VRLApplicationScopeSelectedPages;
    else
        m_applicationScope = VRLApplicationScopePage;
    m_actionButton->setText(m_titles.value(m_applicationScope));
}

bool VRL_PageGeometryPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // modifiers() gives the state just after the event, so releasing Alt takes the scope back
        // to the page. The event is passed on and still reaches its target.
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Shift)
            flagsChanged(key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

// Without a popover on the canvas the closing work is run directly, so an uncommitted edit is
// still taken back.
void VRL_PageGeometryPopover::closeCanvasPopover()
{
    if (m_canvas && m_canvas->popover())
        m_canvas->closePopover();
    else
        popoverWillClose();
}

QList<std::shared_ptr<VRL_PDFPage>> VRL_PageGeometryPopover::pagesForScope(int scope) const
{
    // When the canvas is gone the list is empty; callers must not take that for a successful
    // change of no pages.
    return m_canvas ? m_canvas->pagesForScope(m_page, scope) : QList<std::shared_ptr<VRL_PDFPage>>();
}

// ---- media box -------------------------------------------------------------------------------------

VRL_CropAndShiftSettingsViewControllerMediaBox::VRL_CropAndShiftSettingsViewControllerMediaBox(
    VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page)
    : VRL_PageGeometryPopover(
        canvas, std::move(page), { text("Crop"), text("Crop Selected"), text("Crop All") })
{
    setObjectName(QStringLiteral("VRL_CropAndShiftSettingsViewControllerMediaBox"));
    auto* grid = new QGridLayout;
    // This order is fixed: fieldsRect(), showValues() and setFields() address the fields by index
    // as x, y, width and height.
    const char* names[4] = { "Left:", "Bottom:", "Width:", "Height:" };
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = lengthField(this);
        // Drops the colon and lowers the case, so "Left:" names the field "left". The untranslated
        // text is used, which keeps object names the same in each language.
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]).chopped(1).toLower());
        m_steppers[i] = lengthStepper(this);
        grid->addWidget(new QLabel(text(names[i]), this), i, 0, Qt::AlignRight);
        grid->addWidget(m_fields[i], i, 1);
        grid->addWidget(m_steppers[i], i, 2);
        connect(m_fields[i], &plat::FormattedLineEdit::valueCommitted, this,
            [this] { adjustMediaBoxOfCurrentPage(); });
        // The stepper only hands its value to the field; the box is then built from all four
        // fields, as after typing.
        connect(m_steppers[i], &plat::Stepper::stepped, this, [this, i](double value) {
            m_fields[i]->setValue(value);
            adjustMediaBoxOfCurrentPage();
        });
    }
    m_scaleContent = new QCheckBox(text("Scale Content"), this);
    m_scaleProportionally = new QCheckBox(text("Proportionally"), this);
    m_alignment = new QComboBox(this);
    // The item index is passed on unchanged as the page's alignment value, so the order of these
    // entries must not change.
    m_alignment->addItems({ text("Bottom/Left"), text("Center"), text("Top/Right"), text("Manual") });
    m_scalingValue = new QLabel(this);
    m_scalingValue->setObjectName(QStringLiteral("scalingValue"));
    m_anamorphicValue = new QLabel(this);
    m_anamorphicValue->setObjectName(QStringLiteral("anamorphicIndexValue"));
    grid->addWidget(new QLabel(text("Scaling:"), this), 4, 0, Qt::AlignRight);
    grid->addWidget(m_scaleContent, 4, 1);
    grid->addWidget(m_scaleProportionally, 5, 1);
    grid->addWidget(new QLabel(text("Alignment:"), this), 6, 0, Qt::AlignRight);
    grid->addWidget(m_alignment, 6, 1);
    grid->addWidget(m_scalingValue, 7, 1);
    grid->addWidget(new QLabel(text("Anamorphic Index:"), this), 8, 0, Qt::AlignRight);
    grid->addWidget(m_anamorphicValue, 8, 1);
    m_infoLabel->setText(text("Hold down the alt key to apply to selected pages\nHold down the alt and "
                              "shift keys to apply to all pages"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_actionButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_infoLabel);
    layout->addLayout(buttons);

    // The state at opening is captured before any control is connected to an edit of the scaling.
    // restore() writes it back, and commit() compares against it to find what changed.
    m_originalMediaBox = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    m_originalScaleToMediaBox = m_page->scalesToCurrentMediaBox();
    m_originalScaleProportionally = m_page->scalesProportionately();
    m_originalAlignment = int(m_page->proportionateScalingAlignment());
    showValues();
    // clicked and activated fire on user action only. showValues() can therefore set the same
    // controls from the page without starting another edit and another undo step.
    connect(m_scaleContent, &QCheckBox::clicked, this, [this](bool on) { changeMediaBoxScaling(on); });
    connect(
        m_scaleProportionally, &QCheckBox::clicked, this, [this](bool on) { changeProportionalScaling(on); });
    connect(m_alignment, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { changeProportionalScalingAlignmentTo(index); });
    connectPopover();
}

// Makes the page the source for all controls after an edit, an undo or a redo. The steppers are
// set too, so the next step starts from the page's value and not from an older one.
void VRL_CropAndShiftSettingsViewControllerMediaBox::showValues()
{
    const QRectF box = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    const double values[4] = { box.x(), box.y(), box.width(), box.height() };
    for (int i = 0; i < 4; ++i) {
        m_fields[i]->setValue(values[i]);
        m_steppers[i]->setValue(values[i]);
    }
    m_scaleContent->setChecked(m_page->scalesToCurrentMediaBox());
    m_scaleProportionally->setChecked(m_page->scalesProportionately());
    m_alignment->setCurrentIndex(int(m_page->proportionateScalingAlignment()));
    feedbackScalingInfo();
}

// The rectangle is in page space with y upwards, so its y is the bottom edge. A value that does
// not convert to a number counts as 0.
QRectF VRL_CropAndShiftSettingsViewControllerMediaBox::fieldsRect() const
{
    return QRectF(m_fields[0]->value().toDouble(), m_fields[1]->value().toDouble(),
        m_fields[2]->value().toDouble(), m_fields[3]->value().toDouble());
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::setFields(const QRectF& rect)
{
    const double values[4] = { rect.x(), rect.y(), rect.width(), rect.height() };
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setValue(values[i]);
    // All four fields are filled before this single call, so the box changes once and one undo
    // step is recorded.
    adjustMediaBoxOfCurrentPage();
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::adjustMediaBoxOfCurrentPage()
{
    const QRectF rect = fieldsRect();
    // An unchanged box is left alone. Without this test, committing a field that was not edited
    // would add an undo step that does nothing.
    if (rect == m_page->boundsForBox(plat::PDFDisplayBox::Media))
        return;
    if (hasArea(rect)) {
        adjustMediaBoxOfCurrentPageTo(rect);
        return;
    }
    // A box without area is refused: the size at opening comes back.
    m_fields[2]->setValue(m_originalMediaBox.width());
    m_fields[3]->setValue(m_originalMediaBox.height());
}

// Applies a box to the page alone, not to the document. Undo runs this same method with the old
// box, which registers the replaced box in turn and so provides redo. Going from width 600 to 500
// registers 600; undoing it registers 500.
void VRL_CropAndShiftSettingsViewControllerMediaBox::adjustMediaBoxOfCurrentPageTo(const QRectF& rect)
{
    if (!hasArea(rect)) {
        QApplication::beep();
        return;
    }
    const QRectF old = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    m_undoManager->registerUndo(this, [this, old] { adjustMediaBoxOfCurrentPageTo(old); });
    m_undoManager->setActionName(text("Change Media Box"));
    m_page->setBoundsForBox(rect, plat::PDFDisplayBox::Media);
    // After an undo the fields still show the newer box, so they are filled from the page again.
    showValues();
    if (m_canvas)
        m_canvas->layoutDocumentView();
}

// Common path of the three scaling settings. The caller must read the old value into the undo
// closure before calling, because apply() overwrites it on the page.
void VRL_CropAndShiftSettingsViewControllerMediaBox::changeScalingSetting(
    const char* undoName, std::function<void()> undo, const std::function<void()>& apply)
{
    m_undoManager->registerUndo(this, std::move(undo));
    // While undoing or redoing, the name given by the first edit is left as it is.
    if (!m_undoManager->isUndoing() && !m_undoManager->isRedoing())
        m_undoManager->setActionName(text(undoName));
    apply();
    showValues();
    // The box itself has not changed here, so a redraw is requested and no new layout.
    if (m_canvas)
        m_canvas->setNeedsDisplay(true);
}

// The undo closure calls this method with the old state, so each undo registers its own redo. The
// two setters below work the same way.
void VRL_CropAndShiftSettingsViewControllerMediaBox::changeMediaBoxScaling(bool on)
{
    const bool old = m_page->scalesToCurrentMediaBox();
    changeScalingSetting(
        "Toggle Scaling to Media Box", [this, old] { changeMediaBoxScaling(old); },
        [this, on] { m_page->setScalesToCurrentMediaBox(on); });
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::changeProportionalScaling(bool on)
{
    const bool old = m_page->scalesProportionately();
    changeScalingSetting(
        "Toggle Proportional Scaling to Media Box", [this, old] { changeProportionalScaling(old); },
        [this, on] { m_page->setScalesProportionately(on); });
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::changeProportionalScalingAlignmentTo(int alignment)
{
    const int old = int(m_page->proportionateScalingAlignment());
    changeScalingSetting(
        "Toggle Proportional Scaling Alignment", [this, old] { changeProportionalScalingAlignmentTo(old); },
        [this, alignment] { m_page->setProportionateScalingAlignment(alignment); });
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::feedbackScalingInfo()
{
    m_scalingValue->setText(scalingText());
    m_anamorphicValue->setText(anamorphicIndexText());
}

QString VRL_CropAndShiftSettingsViewControllerMediaBox::scalingText() const
{
    // With scaling off the content keeps its size, so fixed values are shown and rawScale() is not
    // asked. With scaling on, factors of 0.5 and 0.75 read "50.0%  :  75.0%".
    if (!m_page->scalesToCurrentMediaBox())
        return QStringLiteral("100.0%  :  100.0%");
    const QSizeF f = m_page->rawScale();
    return QString::asprintf("%0.1f%%  :  %0.1f%%", 100 * f.width(), 100 * f.height());
}

QString VRL_CropAndShiftSettingsViewControllerMediaBox::anamorphicIndexText() const
{
    if (!m_page->scalesToCurrentMediaBox())
        return QStringLiteral("0.000");
    const QSizeF f = m_page->rawScale();
    const double fx = f.width(), fy = f.height();
    // The larger factor is divided by the smaller, so the index does not depend on which axis is
    // stretched: 1.2 by 1.0 and 1.0 by 1.2 both give 0.200. Equal factors give 0.000.
    const double index = fx > fy ? std::abs(fx / fy - 1) : std::abs(fy / fx - 1);
    return QString::asprintf("%0.3f", index);
}

// Writes to the page without registering anything in the popover's undo manager. The controls are
// not refreshed and go on showing the edited values.
void VRL_CropAndShiftSettingsViewControllerMediaBox::restore()
{
    m_page->setBoundsForBox(m_originalMediaBox, plat::PDFDisplayBox::Media);
    m_page->setScalesToCurrentMediaBox(m_originalScaleToMediaBox);
    m_page->setScalesProportionately(m_originalScaleProportionally);
    m_page->setProportionateScalingAlignment(m_originalAlignment);
}

void VRL_CropAndShiftSettingsViewControllerMediaBox::commit()
{
    // What the fields hold is what the live edits left on the page.
    for (TQMetricsTextField* field : m_fields)
        field->commit();
    // Takes in text that was typed but not yet applied. When a field's commit has already updated
    // the page, this finds an equal box and returns.
    adjustMediaBoxOfCurrentPage();
    // The result is read from the page and not from the fields, since a refused entry never
    // reached the page.
    const QRectF rect = m_page->boundsForBox(plat::PDFDisplayBox::Media);
    const bool scale = m_page->scalesToCurrentMediaBox();
    const bool proportionally = m_page->scalesProportionately();
    const int alignment = int(m_page->proportionateScalingAlignment());
    // The undoable calls below must start from the values at opening, or the document's undo would
    // only return to the last live edit. If the width went from 600 over 550 to 500, the document
    // records 600 to 500.
    restore();
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    if (!document || !hasArea(rect)) {
        // A box without area is refused: the page keeps its values at opening.
        QApplication::beep();
        closeCanvasPopover();
        return;
    }
    // Box, scaling, alignment and the spread to other pages form one group, so a single undo in
    // the document reverts them together.
    plat::UndoManager* um = document->undoManager();
    um->beginUndoGrouping();
    bool changed = false;
    if (rect != m_originalMediaBox)
        changed = document->undoableSetBoundsForBoxOfPage(rect, 0, m_page);
    if (scale != m_originalScaleToMediaBox) {
        document->undoableSetPageScalesToCurrentMediaBox(m_page, scale);
        changed = true;
    }
    if (proportionally != m_originalScaleProportionally) {
        document->undoableSetPageScalesProportionatelyToCurrentMediaBox(m_page, proportionally);
        changed = true;
    }
    if (alignment != m_originalAlignment) {
        document->undoableSetPageProportionateContentScalingAlignment(m_page, alignment);
        changed = true;
    }
    // This page is changed first, because the calls for the wider scopes copy the box it has now.
    // They run even when this page itself was not changed, to bring the others in line with it.
    const int scope = m_applicationScope;
    if (scope == VRLApplicationScopeSelectedPages) {
        document->undoableSetDisplayBoxOfSelectedPagesToThatOfPage(0, m_page);
        um->setActionName(text("Crop Media Box of selected pages"));
    } else if (scope == VRLApplicationScopeAllPages) {
        document->undoableSetDisplayBoxOfPagesToThatOfPage(
            0, pagesForScope(VRLApplicationScopeAllPages), m_page);
        um->setActionName(text("Crop Media Box of all pages"));
    } else if (changed) {
        um->setActionName(text("Crop Media Box"));
    }
    um->endUndoGrouping();
    // Must be set before closing, since popoverWillClose() would otherwise restore the values from
    // opening over the committed ones.
    m_committed = true;
    // The applied box becomes the new reference for restore() and for later comparisons.
    m_originalMediaBox = rect;
    closeCanvasPopover();
}

// ---- other boxes as insets -------------------------------------------------------------------------

VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::
    VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox(
        VRL_PDFView& canvas, std::shared_ptr<VRL_PDFPage> page, int box)
    : VRL_PageGeometryPopover(
        canvas, std::move(page), { text("Inset"), text("Inset Selected"), text("Inset All") })
    , m_box(box)
    , m_boxName(VRL_displayNameForDisplayBox(box).value_or(QString()))
{
    setObjectName(QStringLiteral("VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox"));
    auto* title = new QLabel(filled("%@ Insets From Media Box", m_boxName), this);
    title->setObjectName(QStringLiteral("displayBoxNameLabel"));
    auto* grid = new QGridLayout;
    // Unlike in the media box popover, the third and fourth fields are insets from the right and
    // top edges, not sizes. insets(), setInsets() and takeCurrentDisplayBoxValues() rely on this
    // index order.
    const char* names[4] = { "Left:", "Bottom:", "Right:", "Top:" };
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = lengthField(this);
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]).chopped(1).toLower());
        m_steppers[i] = lengthStepper(this);
        grid->addWidget(new QLabel(text(names[i]), this), i, 0, Qt::AlignRight);
        grid->addWidget(m_fields[i], i, 1);
        grid->addWidget(m_steppers[i], i, 2);
        connect(m_fields[i], &plat::FormattedLineEdit::valueCommitted, this, [this] { setSubBox(); });
        connect(m_steppers[i], &plat::Stepper::stepped, this, [this, i](double value) {
            m_fields[i]->setValue(value);
            setSubBox();
        });
    }
    // Has no effect on the live edit; commit() reads it, and only for the scopes that reach beyond
    // this page.
    m_mirror = new QCheckBox(text("Mirror on opposite pages"), this);
    m_clearButton = new QPushButton(text("Remove"), this);
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearSubBox(); });
    m_infoLabel->setText(text("Hold down the alt key to apply to selected pages\nHold down the alt and "
                              "shift keys to apply to all pages"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_actionButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addWidget(m_mirror);
    layout->addWidget(m_infoLabel);
    layout->addLayout(buttons);

    // This box is all that the live edits change, so it is the only value restore() needs.
    m_originalBox = m_page->boundsForBox(plat::PDFDisplayBox(m_box));
    takeCurrentDisplayBoxValues();
    connectPopover();
}

// Derives the insets from the page's present boxes. It serves the first display, the refresh after
// an edit or undo, and the return to valid numbers after a refused entry.
void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::takeCurrentDisplayBoxValues()
{
    const VRL_BoxInsets i = VRL_insetsOfBox(
        m_page->boundsForBox(plat::PDFDisplayBox(m_box)), m_page->boundsForBox(plat::PDFDisplayBox::Media));
    const double values[4] = { i.left, i.bottom, i.right, i.top };
    for (int k = 0; k < 4; ++k) {
        m_fields[k]->setValue(values[k]);
        m_steppers[k]->setValue(values[k]);
    }
}

VRL_BoxInsets VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::insets() const
{
    return { m_fields[0]->value().toDouble(), m_fields[1]->value().toDouble(),
        m_fields[2]->value().toDouble(), m_fields[3]->value().toDouble() };
}

void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::setInsets(const VRL_BoxInsets& insets)
{
    const double values[4] = { insets.left, insets.bottom, insets.right, insets.top };
    for (int k = 0; k < 4; ++k)
        m_fields[k]->setValue(values[k]);
    // Filling the fields first means one rectangle is built from the complete set, not one for
    // each inset.
    setSubBox();
}

void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::setSubBox()
{
    // The fields hold distances, so the box is worked out from the media box each time. An equal
    // box is skipped to avoid an empty undo step; a refused one puts the page's insets back into
    // the fields.
    const QRectF rect = VRL_boxFromInsets(insets(), m_page->boundsForBox(plat::PDFDisplayBox::Media));
    if (rect != m_page->boundsForBox(plat::PDFDisplayBox(m_box)) && !adjustSubBoxOfCurrentPageTo(rect))
        takeCurrentDisplayBoxValues();
}

// Returns false only when the box is refused, with the page untouched. isNull() looks at the size
// alone, so a rectangle whose width and height are both 0 takes the removal path wherever it lies.
bool VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::adjustSubBoxOfCurrentPageTo(
    const QRectF& rect)
{
    // The empty rectangle removes the box; any other needs an area.
    if (!rect.isNull() && !hasArea(rect)) {
        QApplication::beep();
        return false;
    }
    const QRectF old = m_page->boundsForBox(plat::PDFDisplayBox(m_box));
    // Undo passes the old box through this same method, which registers the redo and refreshes the
    // fields.
    m_undoManager->registerUndo(this, [this, old] { adjustSubBoxOfCurrentPageTo(old); });
    m_undoManager->setActionName(filled("Change %@", m_boxName));
    m_page->setBoundsForBox(rect, plat::PDFDisplayBox(m_box));
    takeCurrentDisplayBoxValues();
    if (m_canvas)
        m_canvas->layoutDocumentView();
    return true;
}

void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::clearSubBox()
{
    // Goes through the normal edit path, so a removal can be undone in the popover and is taken
    // back on Cancel.
    adjustSubBoxOfCurrentPageTo(QRectF());
}

void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::restore()
{
    m_page->setBoundsForBox(m_originalBox, plat::PDFDisplayBox(m_box));
}

void VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox::commit()
{
    for (TQMetricsTextField* field : m_fields)
        field->commit();
    // Brings the page up to date with the fields before the result is read from it.
    setSubBox();
    // What is kept is the insets, not the rectangle, because pages of other sizes need their own
    // rectangles. They must be read before restore() puts the old box back.
    const VRL_BoxInsets edited = VRL_insetsOfBox(
        m_page->boundsForBox(plat::PDFDisplayBox(m_box)), m_page->boundsForBox(plat::PDFDisplayBox::Media));
    restore();
    PDFVarnelDocument* document = m_canvas ? m_canvas->varnelDocument() : nullptr;
    const int scope = m_applicationScope;
    // The single page is taken directly; the wider scopes ask the canvas. If the canvas is gone
    // their list is empty, and the missing document ends the commit below.
    const QList<std::shared_ptr<VRL_PDFPage>> pages = scope == VRLApplicationScopePage
        ? QList<std::shared_ptr<VRL_PDFPage>> { m_page }
        : pagesForScope(scope);
    // Every page gets the insets from its own media box; with mirroring, the
    // pages of the other side get the left and right insets exchanged.
    const bool mirror = scope != VRLApplicationScopePage && m_mirror->isChecked();
    // Odd and even page indexes stand for the two sides. If this page has index 4, pages 5 and 7
    // are mirrored and page 6 is not.
    const quint64 side = m_page->rawIndexInDocument() % 2;
    QList<QRectF> boxes;
    for (const auto& page : pages) {
        // Each page starts from a fresh copy, so an exchange for one page does not carry over to
        // the next. Insets of 30 left and 10 right become 10 left and 30 right.
        VRL_BoxInsets insets = edited;
        if (mirror && page->rawIndexInDocument() % 2 != side)
            std::swap(insets.left, insets.right);
        boxes << VRL_boxFromInsets(insets, page->boundsForBox(plat::PDFDisplayBox::Media));
    }
    // All boxes are tested before the first page is changed, so the commit applies to every page
    // or to none. Insets of 200 on both sides fit a page 600 wide but not one 300 wide, and that
    // one page refuses the whole change.
    const bool valid = std::all_of(boxes.cbegin(), boxes.cend(), hasArea);
    if (!document || !valid) {
        QApplication::beep();
        closeCanvasPopover();
        return;
    }
    plat::UndoManager* um = document->undoManager();
    um->beginUndoGrouping();
    // pages and boxes run in parallel, so index k joins a page to its own rectangle. Pages that
    // already have the wanted box are skipped and get no undo step.
    for (qsizetype k = 0; k < pages.size(); ++k)
        if (pages[k]->boundsForBox(plat::PDFDisplayBox(m_box)) != boxes[k])
            pages[k]->undoableSetBounds(boxes[k], plat::PDFDisplayBox(m_box));
    if (scope == VRLApplicationScopeSelectedPages)
        um->setActionName(filled("Change %@ of selected pages", m_boxName));
    else if (scope == VRLApplicationScopeAllPages)
        um->setActionName(filled("Change %@ of all pages", m_boxName));
    else
        um->setActionName(filled("Change %@ of selected page", m_boxName));
    um->endUndoGrouping();
    // Marks the change as kept before closing, so that closing does not call restore() on the new
    // box.
    m_committed = true;
    closeCanvasPopover();
}
