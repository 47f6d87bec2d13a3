/*
 * Shows print choices as check boxes and radio buttons and carries changes to two places. The
 * values are not cached in the widget: the getters read rotation and scaling from the PrintInfo
 * and the annotations switch from the document, and showValues() copies them into the controls. A
 * click goes through an action slot, which calls the setter and, for rotation and scaling, also
 * stores the value in the document's working settings. showValues() ends by emitting
 * localizedSummaryItemsChanged(), which rebuilds the summary form at the bottom.
 */
#include "document/PrintAccessory.h"
#include "document/DocumentStrings.h"

#include "document/PDFVarnelDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/PrintInfo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using VRL_DocumentStrings::text;

// Indexed by scaling mode. The constructor makes three buttons and localize() reads a title for
// each, so the two counts must stay equal.
const char* const kScalingTitles[] = {
    "No automatic page scaling",
    "Scale each page to fit paper",
    "Only scale down large pages",
};

} // namespace

TQPrintAccessoryViewController::TQPrintAccessoryViewController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TQPDFPrintAccessoryView"));
    auto* column = new QVBoxLayout(this);
    m_autoRotate = new QCheckBox(this);
    m_autoRotate->setObjectName(QStringLiteral("autoRotateCheckBox"));
    column->addWidget(m_autoRotate);

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("scalingModeRadioButtonMatrix"));
    auto* matrix = new QVBoxLayout(box);
    m_scaling = new QButtonGroup(this);
    for (int mode = 0; mode < 3; ++mode) {
        auto* button = new QRadioButton(box);
        m_scalingButtons.append(button);
        // The button's id is its mode, so checkedId() can be stored as the scaling mode without a
        // lookup.
        m_scaling->addButton(button, mode);
        matrix->addWidget(button);
    }
    column->addWidget(box);

    m_annotationsOnly = new QCheckBox(this);
    m_annotationsOnly->setObjectName(QStringLiteral("renderAnnotationsOnlyCheckBox"));
    column->addWidget(m_annotationsOnly);

    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("printSummary"));
    new QFormLayout(m_summary);
    column->addWidget(m_summary);
    column->addStretch(1);

    // clicked and idClicked fire on user action, not on setChecked(), so showValues() can update
    // the controls without running the action slots again.
    connect(m_autoRotate, &QCheckBox::clicked, this, [this] { printAutoRotateButtonAction(); });
    connect(m_scaling, &QButtonGroup::idClicked, this, [this] { printScalingModeMatrixAction(); });
    connect(
        m_annotationsOnly, &QCheckBox::clicked, this, [this] { printRenderAnnotationsOnlyButtonAction(); });
    connect(this, &TQPrintAccessoryViewController::localizedSummaryItemsChanged, this, [this] {
        auto* form = static_cast<QFormLayout*>(m_summary->layout());
        // removeRow() deletes the row's label and field as well, so repeated rebuilds do not pile
        // up widgets.
        while (form->rowCount() > 0)
            form->removeRow(0);
        for (const auto& [name, description] : localizedSummaryItems())
            form->addRow(name + QLatin1Char(':'), new QLabel(description));
    });
    localize();
    // Runs after the connections, since the signal it emits is what fills the summary for the
    // first time.
    showValues();
}

void TQPrintAccessoryViewController::localize()
{
    // The print dialog has an "Options" tab of its own: the program's
    // choices are found under its name.
    setWindowTitle(QStringLiteral("PDF Varnel"));
    m_autoRotate->setText(text("Automatically rotate each page"));
    m_annotationsOnly->setText(text("Print Annotations Only"));
    for (int mode = 0; mode < m_scalingButtons.size(); ++mode)
        m_scalingButtons.at(mode)->setText(text(kScalingTitles[mode]));
}

QRadioButton* TQPrintAccessoryViewController::scalingModeRadioButton(int mode) const
{
    return mode >= 0 && mode < m_scalingButtons.size() ? m_scalingButtons.at(mode) : nullptr;
}

void TQPrintAccessoryViewController::setRepresentedObject(plat::PrintInfo* info)
{
    m_info = info;
    showValues();
}

void TQPrintAccessoryViewController::setVarnelDocument(PDFVarnelDocument* document)
{
    m_document = document;
    showValues();
}

bool TQPrintAccessoryViewController::autoRotate() const
{
    return m_info ? m_info->autoRotate() : false;
}

void TQPrintAccessoryViewController::setAutoRotate(bool on)
{
    if (!m_info)
        return;
    m_info->setAutoRotate(on);
    showValues();
}

int TQPrintAccessoryViewController::printScalingMode() const
{
    return m_info ? m_info->scalingMode() : 0;
}

void TQPrintAccessoryViewController::setPrintScalingMode(int mode)
{
    if (!m_info)
        return;
    m_info->setScalingMode(mode);
    showValues();
}

bool TQPrintAccessoryViewController::renderAnnotationsOnly() const
{
    return m_document && m_document->renderAnnotationsOnly();
}

void TQPrintAccessoryViewController::setRenderAnnotationsOnly(bool on)
{
    if (m_document)
        m_document->setRenderAnnotationsOnly(on);
    // Runs without a document too: the getter then gives false, and the box goes back to
    // unchecked.
    showValues();
}

QList<QPair<QString, QString>> TQPrintAccessoryViewController::localizedSummaryItems() const
{
    const auto onOff = [](bool on) { return on ? text("On") : text("Off"); };
    QString scaling;
    switch (printScalingMode()) {
    case 0:
        scaling = text("None");
        break;
    case 1:
        scaling = text("Scale each page");
        break;
    case 2:
        scaling = text("Only scale down large pages");
        break;
    // Another mode leaves the description empty, and the row still appears.
    default:
        break;
    }
    return {
        { text("Page Auto Rotation"), onOff(autoRotate()) },
        { text("Page Auto Scaling"), scaling },
        { text("Page Annotation Only Rendering"), onOff(renderAnnotationsOnly()) },
    };
}

void TQPrintAccessoryViewController::printAutoRotateButtonAction()
{
    setAutoRotate(m_autoRotate->isChecked());
    // The value is read back from the print settings, so the document stores what they hold, not
    // the state of the box.
    if (m_document)
        m_document->workingSettings().autoRotatePrintOut = autoRotate();
    emit localizedSummaryItemsChanged();
}

void TQPrintAccessoryViewController::printScalingModeMatrixAction()
{
    // checkedId() is -1 while no button is checked; the settings then keep their mode.
    const int mode = m_scaling->checkedId();
    if (mode >= 0)
        setPrintScalingMode(mode);
    if (m_document)
        m_document->workingSettings().printedPageScaling = printScalingMode();
    emit localizedSummaryItemsChanged();
}

void TQPrintAccessoryViewController::printRenderAnnotationsOnlyButtonAction()
{
    setRenderAnnotationsOnly(m_annotationsOnly->isChecked());
    emit localizedSummaryItemsChanged();
}

// After the dialog closes, the document has to be set again before the next use; the print
// settings pointer is kept.
void TQPrintAccessoryViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only when the dialog itself goes, not when another tab is chosen.
    if (!window()->isVisible())
        m_document = nullptr;
}

void TQPrintAccessoryViewController::showValues()
{
    m_autoRotate->setChecked(autoRotate());
    // Checking one button unchecks the others through the exclusive group. A mode outside 0 to 2
    // has no button and leaves the radio buttons as they were.
    if (QRadioButton* button = scalingModeRadioButton(printScalingMode()))
        button->setChecked(true);
    m_annotationsOnly->setChecked(renderAnnotationsOnly());
    emit localizedSummaryItemsChanged();
}
