/*
 * Loads a document's page label settings into the controls of a sheet and writes back the ones the
 * user changed. The constructor takes a snapshot of the document, fills the controls from it and
 * connects the margin fields and the font button. While the sheet is open, font choices gather in
 * a font held by the editor, and the document itself is not touched. When the sheet ends with OK,
 * the controls are read into a second snapshot, which is compared with the document's current
 * values, so that only differences reach its undoable setters.
 */
#include "pagetools/LabelSettingsEditor.h"

#include "pagetools/SheetButtons.h"

#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/FormattedLineEdit.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

using VRL_DocumentStrings::text;

// The font the labels are drawn in: the named font at the size (0 draws at
// 12), the user's font of that size when the name finds none.
QFont labelFont(const QString& name, double size)
{
    const double points = size > 0 ? size : 12;
    // An empty or unknown family gives the default QFont instead, so the name asked for is lost
    // here; panelDidEnd makes up for that.
    QFont font = name.isEmpty() || !QFontDatabase::hasFamily(name) ? QFont() : QFont(name);
    font.setPointSizeF(points);
    return font;
}

// The field's length in points; none when it holds no number (the
// formatter's placeholder for an emptied field).
std::optional<double> lengthIn(const plat::FormattedLineEdit* field)
{
    // The string test must come first: QVariant calls a string convertible to double, so without
    // it the placeholder of an emptied field would be read as a margin of 0.
    const QVariant value = field->value();
    if (value.userType() == QMetaType::QString || !value.canConvert<double>())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

VRL_PageLabelValues VRL_PageLabelValues::ofDocument(const PDFVarnelDocument& document)
{
    VRL_PageLabelValues v;
    v.mode = int(document.pageLabelMode());
    v.opacity = document.pageLabelOpacity();
    v.evenJustification = document.pageLabelEvenPagesJustification();
    v.oddJustification = document.pageLabelOddPagesJustification();
    v.horizontalMargin = document.pageLabelHorizontalMargin();
    v.verticalMargin = document.pageLabelVerticalMargin();
    v.fontName = document.pageLabelFontName();
    v.fontSize = document.pageLabelFontSize();
    return v;
}

int VRL_commitPageLabelSettings(PDFVarnelDocument& document, const VRL_PageLabelValues& values)
{
    // Taken once, before any setter runs, so each comparison below is against the state before
    // this commit.
    const VRL_PageLabelValues old = VRL_PageLabelValues::ofDocument(document);
    int changed = 0;
    // Runs the setter only when its value differs, and counts it. Changing the opacity from 0.5 to
    // 0.8 and the font size from 12 to 14 calls two setters and returns 2.
    const auto commit = [&changed](bool differs, const auto& set) {
        if (differs) {
            set();
            ++changed;
        }
    };
    commit(values.mode != old.mode, [&] { document.undoableSetPageLabelMode(values.mode); });
    commit(values.opacity != old.opacity, [&] { document.undoableSetPageLabelOpacity(values.opacity); });
    commit(values.evenJustification != old.evenJustification,
        [&] { document.undoableSetPageLabelEvenPagesJustification(values.evenJustification); });
    commit(values.oddJustification != old.oddJustification,
        [&] { document.undoableSetPageLabelOddPagesJustification(values.oddJustification); });
    commit(values.horizontalMargin != old.horizontalMargin,
        [&] { document.undoableSetPageLabelHorizontalMargin(values.horizontalMargin); });
    commit(values.verticalMargin != old.verticalMargin,
        [&] { document.undoableSetPageLabelVerticalMargin(values.verticalMargin); });
    commit(values.fontName != old.fontName, [&] { document.undoableSetPageLabelFontName(values.fontName); });
    commit(values.fontSize != old.fontSize, [&] { document.undoableSetPageLabelFontSize(values.fontSize); });
    // With nothing changed, the undo manager keeps the action name it had and nothing is redrawn.
    // A document without an undo manager is still redrawn.
    if (changed > 0) {
        if (plat::UndoManager* um = document.undoManager())
            um->setActionName(text("Edit Page Label Settings"));
        document.setCanvasNeedsDisplay();
    }
    return changed;
}

VRL_LabelSettingsEditor::VRL_LabelSettingsEditor(PDFVarnelDocument* document, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_mode(new QComboBox(this))
    , m_opacity(new QDoubleSpinBox(this))
    , m_even(new QComboBox(this))
    , m_odd(new QComboBox(this))
    , m_horizontal(new plat::FormattedLineEdit(this))
    , m_vertical(new plat::FormattedLineEdit(this))
    , m_fontName(new QLabel(this))
    , m_fontButton(new QPushButton(this))
    , m_ok(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("VRL_LabelSettingsEditor"));
    m_opacity->setRange(0, 1);
    m_opacity->setSingleStep(0.1);
    m_opacity->setDecimals(2);
    // Six captions, one for each labelled row below; localize fills them by index, so its list,
    // this count and the rows must keep the same order.
    for (int i = 0; i < 6; ++i)
        m_captions.append(new QLabel(this));
    auto* form = new QFormLayout;
    form->addRow(m_captions[0], m_mode);
    form->addRow(m_captions[1], m_opacity);
    form->addRow(m_captions[2], m_even);
    form->addRow(m_captions[3], m_odd);
    form->addRow(m_captions[4], m_horizontal);
    form->addRow(m_captions[5], m_vertical);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontName, 1);
    fontRow->addWidget(m_fontButton);
    form->addRow(fontRow);
    QHBoxLayout* buttons = VRL_sheetButtonRow(this, m_cancel, m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Must run before the indexes are set below: it adds the combo boxes' items, and an index set
    // on an empty combo box has no effect.
    localize();

    // The observer is registered under this editor, and the destructor removes it under the same
    // key.
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { defaultUnitsChanged(); });

    const VRL_PageLabelValues v
        = document ? VRL_PageLabelValues::ofDocument(*document) : VRL_PageLabelValues();
    // The index is the stored number itself, held to the three items: a mode of 5 shows the last
    // one, -1 the first.
    m_mode->setCurrentIndex(std::clamp(v.mode, 0, 2));
    m_even->setCurrentIndex(int(std::min<quint64>(v.evenJustification, 2)));
    m_odd->setCurrentIndex(int(std::min<quint64>(v.oddJustification, 2)));
    m_opacity->setValue(v.opacity);
    if (VRL_AppServices* services = VRL_AppServices::shared()) {
        m_horizontal->setFormatter(services->sharedMetricsFormatter());
        m_vertical->setFormatter(services->sharedMetricsFormatter());
    }
    m_horizontal->setValue(v.horizontalMargin);
    m_vertical->setValue(v.verticalMargin);
    m_font = labelFont(v.fontName, v.fontSize);
    showFont();

    connect(m_fontButton, &QPushButton::clicked, this, &VRL_LabelSettingsEditor::editFont);
    // What is not a length is refused: the field shows the length it had.
    for (plat::FormattedLineEdit* field : { m_horizontal, m_vertical }) {
        // Each field gets its own last good value, shared with the handler so that it survives
        // from one commit to the next. If 36 was accepted and the field is then emptied, 36 is put
        // back with a beep.
        auto last = std::make_shared<QVariant>(field->value());
        connect(field, &plat::FormattedLineEdit::valueCommitted, this, [field, last](const QVariant& value) {
            if (lengthIn(field)) {
                *last = value;
                return;
            }
            field->setValue(*last);
            plat::Beep::play();
        });
        connect(field, &plat::FormattedLineEdit::invalidInput, this, [] { plat::Beep::play(); });
    }
}

VRL_LabelSettingsEditor::~VRL_LabelSettingsEditor()
{
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// Meant to run once, from the constructor: a second call would append the combo box items again.
void VRL_LabelSettingsEditor::localize()
{
    setWindowTitle(text("Page Labels"));
    const char* captions[] = { "Draw Page Labels:", "Background Opacity:", "Even Pages Justification:",
        "Odd Pages Justification:", "Horizontal Margin:", "Vertical Margin:" };
    for (int i = 0; i < 6; ++i)
        m_captions[i]->setText(text(captions[i]));
    m_fontButton->setText(text("Font…"));
    m_ok->setText(text("OK"));
    m_cancel->setText(text("Cancel"));
    // The position of an item is the value stored in the document, so reordering the items would
    // change the meaning of saved settings.
    m_mode->addItems({ text("No"), text("At Top"), text("At Bottom") });
    for (QComboBox* justification : { m_even, m_odd })
        justification->addItems({ text("Left"), text("Right"), text("Center") });
}

void VRL_LabelSettingsEditor::showFont()
{
    // Shows the family the system really draws with, which can differ from the one requested. A
    // size of 12 reads "12.0".
    m_fontName->setText(text("%1 - %2 Point")
                            .arg(QFontInfo(m_font).family())
                            .arg(QString::asprintf("%2.1f", m_font.pointSizeF())));
}

void VRL_LabelSettingsEditor::defaultUnitsChanged()
{
    // The fields show their points again in the new unit.
    m_horizontal->setValue(m_horizontal->value());
    m_vertical->setValue(m_vertical->value());
}

void VRL_LabelSettingsEditor::editFont()
{
    plat::FontManager* manager = plat::FontManager::shared();
    // Created on the first click and kept until the sheet ends, so further clicks reuse it. The
    // string must match the name of the slot that receives the font panel's choices.
    if (!m_fontOverride)
        m_fontOverride
            = std::make_unique<plat::FontManager::TargetOverride>(this, QStringLiteral("userChangedFont"));
    manager->setSelectedFont(m_font);
    manager->orderFrontFontPanel();
}

void VRL_LabelSettingsEditor::userChangedFont(QObject* sender)
{
    auto* manager = qobject_cast<plat::FontManager*>(sender);
    if (!manager)
        manager = plat::FontManager::shared();
    // Converts the current font, not the document's, so successive choices in the panel build on
    // each other.
    m_font = manager->convertFont(m_font);
    m_fontChosen = true;
    showFont();
}

VRL_PageLabelValues VRL_LabelSettingsEditor::values() const
{
    VRL_PageLabelValues v;
    v.mode = m_mode->currentIndex();
    v.opacity = m_opacity->value();
    // A combo box without a selection has index -1, which as an unsigned number would become huge;
    // it counts as 0 instead.
    v.evenJustification = quint64(std::max(m_even->currentIndex(), 0));
    v.oddJustification = quint64(std::max(m_odd->currentIndex(), 0));
    // A field without a length (emptied, or refused text) keeps the margin.
    const VRL_PageLabelValues old
        = m_document ? VRL_PageLabelValues::ofDocument(*m_document) : VRL_PageLabelValues();
    v.horizontalMargin = lengthIn(m_horizontal).value_or(old.horizontalMargin);
    v.verticalMargin = lengthIn(m_vertical).value_or(old.verticalMargin);
    v.fontName = m_font.family();
    v.fontSize = m_font.pointSizeF();
    return v;
}

void VRL_LabelSettingsEditor::panelDidEnd(int code)
{
    // The font manager's own action comes back whichever way the sheet ends.
    m_fontOverride.reset();
    if (code == plat::Sheet::OK && m_document) {
        // Until a font is chosen the document's name and size stay as they
        // are (also a name this system has no font for).
        VRL_PageLabelValues v = values();
        // If the document names a missing font at size 0, the editor holds the default font at 12.
        // Taking the old name and size here keeps OK from storing that substitute, since the
        // commit then finds no difference.
        if (!m_fontChosen) {
            const VRL_PageLabelValues old = VRL_PageLabelValues::ofDocument(*m_document);
            v.fontName = old.fontName;
            v.fontSize = old.fontSize;
        }
        VRL_commitPageLabelSettings(*m_document, v);
    }
    if (plat::FontPanel* panel = plat::FontManager::shared()->fontPanel(false); panel && panel->isVisible())
        panel->close();
}

void VRL_LabelSettingsEditor::beginSheet()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The guarded pointer turns null if the editor is destroyed before the sheet reports its end,
    // and the callback then does nothing.
    plat::Sheet::begin(this, window, [self = QPointer<VRL_LabelSettingsEditor>(this)](int code) {
        if (self)
            self->panelDidEnd(code);
    });
}
