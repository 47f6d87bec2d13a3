/*
 * Edits the document's watermarks live in a sheet, with copies of the original list kept for
 * Cancel and undo. A control's signal goes through edit, which changes the selected watermark in
 * place; watermarksEdited then gives the list back to the document, redraws the preview and
 * refills the controls through loadSelection. m_loading marks such refills so that their signals
 * are not taken for user input. The combo box and the document's list share their indexes, so the
 * box is reloaded after an insertion or removal. processWatermarks ends the session by recording
 * one undo step or restoring the originals.
 */
#include "pagetools/WatermarksController.h"

#include "pagetools/SheetButtons.h"

#include "document/DocumentStrings.h"
#include "pagetools/WatermarkPreviewView.h"
#include "pagetools/WatermarkSources.h"

#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "model/VRL_PDFDocument.h"
#include "model/Watermark.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/FormattedLineEdit.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cfloat>

namespace {

using VRL_DocumentStrings::text;

QString tip(const char* s)
{
    return plat::tr(QStringLiteral("ToolTips"), s);
}

QComboBox* popup(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char* item : items)
        box->addItem(text(item));
    return box;
}

// Makes a formatter in the user's default unit, or in the unit of value 0 when the services or
// their formatter are not there. The minimum is the caller's, since sizes must stay positive while
// margins may be negative.
std::shared_ptr<TQMetricsFormatter> lengthFormatter(double minimum)
{
    const VRL_AppServices* services = VRL_AppServices::shared();
    const TQUnitType unit = services && services->metricsFormatter()
        ? services->metricsFormatter()->defaultUnitType()
        : TQUnitType(0);
    auto formatter = std::make_shared<TQMetricsFormatter>(unit, 3, QStringLiteral("--"));
    formatter->setMinValue(minimum);
    formatter->setMaxValue(FLT_MAX);
    return formatter;
}

} // namespace

// A run of separators counts as one and empty parts are dropped: "1-3, 5;7" gives "1-3", "5" and
// "7". The hyphen is no separator, which keeps a range in one token.
QStringList VRL_watermarkPageRangeTokens(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;:'./\\\\|\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// Copies the watermarks themselves, not just the pointers, so later edits leave the result alone.
// Null entries are left out, which can make it shorter than the input.
VRL_WatermarkPointerList VRL_copyWatermarks(const VRL_WatermarkPointerList& list)
{
    VRL_WatermarkPointerList copies;
    for (const auto& w : list)
        if (w)
            copies.append(w->copy());
    return copies;
}

// Compares by content and position, so the same watermarks in another order are unequal. A null
// entry makes the lists unequal even when both have it at the same place.
bool VRL_watermarkListsEqual(const VRL_WatermarkPointerList& a, const VRL_WatermarkPointerList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a.at(i) || !b.at(i) || !a.at(i)->isEqual(*b.at(i)))
            return false;
    return true;
}

// Undo and redo are one function with its lists swapped. With A replaced by B, the undo step calls
// it with A as the replacement and B as the previous list, and that call registers the way back to
// B.
void VRL_undoableReplaceWatermarks(PDFVarnelDocument& document, const VRL_WatermarkPointerList& replacement,
    const VRL_WatermarkPointerList& previous)
{
    if (plat::UndoManager* um = document.undoManager()) {
        PDFVarnelDocument* target = &document;
        // The watermarks of the replacement go to the document, where the editor changes them in
        // place. The redo list needs copies of its own, or such edits would change what redo
        // brings back.
        const VRL_WatermarkPointerList redo = VRL_copyWatermarks(replacement);
        um->registerUndo(
            target, [target, previous, redo] { VRL_undoableReplaceWatermarks(*target, previous, redo); });
        um->setActionName(text("Change watermarks"));
    }
    document.setWatermarks(replacement);
    document.setCanvasNeedsDisplay();
}

void VRL_undoableInsertWatermark(
    PDFVarnelDocument& document, const std::shared_ptr<VRL_Watermark>& watermark, qsizetype index)
{
    if (!watermark)
        return;
    // An index outside the list is moved to its nearest end: 9 in a list of three becomes 3. The
    // undo step must use this corrected index, since it removes what was really inserted there.
    index = std::clamp<qsizetype>(index, 0, document.watermarks().size());
    document.insertWatermark(watermark, index);
    if (plat::UndoManager* um = document.undoManager()) {
        PDFVarnelDocument* target = &document;
        um->registerUndo(target, [target, index] { VRL_undoableRemoveWatermark(*target, index); });
        um->setActionName(text("Change watermarks"));
    }
    document.setCanvasNeedsDisplay();
}

void VRL_undoableRemoveWatermark(PDFVarnelDocument& document, qsizetype index)
{
    const std::shared_ptr<VRL_Watermark> removed = document.removeWatermarkAtIndex(index);
    // With nothing removed there is nothing to undo, so no step is registered.
    if (!removed)
        return;
    if (plat::UndoManager* um = document.undoManager()) {
        // The undo step holds the removed watermark by shared pointer, which keeps it alive and
        // lets undo put back the same object. Insertion and removal register each other, which
        // gives redo.
        PDFVarnelDocument* target = &document;
        um->registerUndo(
            target, [target, removed, index] { VRL_undoableInsertWatermark(*target, removed, index); });
        um->setActionName(text("Change watermarks"));
    }
    document.setCanvasNeedsDisplay();
}

// ---- the sheet -----------------------------------------------------------------------------------------

VRL_WatermarksController::VRL_WatermarksController(PDFVarnelDocument* document, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
{
    // The controls come first because everything below works on them. The selection is made last,
    // when the list is filled and the preview knows its controller and document.
    setObjectName(QStringLiteral("VRL_WatermarksController"));
    buildControls();
    localize();
    // A new default unit replaces the formatters while the sheet is open, so the lengths change
    // their unit at once.
    plat::NotificationCenter::defaultCenter().observeOnMain(this, TQDefaultUnitsChanged, nullptr,
        [this](const plat::Notification&) { resetSpecialMetricsFormatters(); });
    m_preview->setController(this);
    m_preview->setMasterDocument(document);
    if (document) {
        // The state that Cancel restores and undo returns to. It has to be a copy, because editing
        // changes the document's own watermarks from the first click on.
        m_originalWatermarks = VRL_copyWatermarks(document->watermarks());
        if (const auto pdf = document->sourcePDFDocument()) {
            m_preview->setDocument(pdf);
            // A document without pages still gets the range 1 to 1, as the spin box needs a valid
            // one.
            m_previewPage->setRange(1, std::max(1, pdf->pageCount()));
        }
    }
    m_previewPage->setValue(1);
    reloadList();
    // An index of -1 means no selection; loadSelection then disables the fields.
    selectWatermark(m_list->count() > 0 ? 0 : -1);
}

VRL_WatermarksController::~VRL_WatermarksController()
{
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_colorConnection);
}

void VRL_WatermarksController::buildControls()
{
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("watermarksListPopupButton"));
    m_nameButton = new QPushButton(this);
    m_nameButton->setObjectName(QStringLiteral("nameButton"));
    m_addButton = new QPushButton(QStringLiteral("+"), this);
    m_removeButton = new QPushButton(QStringLiteral("−"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("watermarkNameTextField"));
    // The position of an item is the value stored in the watermark, here and in the popups for
    // exclusion, drawing order and sizing. Reordering the items would change the meaning of saved
    // values.
    m_distribution = popup(this, "watermarkPageDistributionModePopupButton",
        { "All Pages", "Even Pages", "Odd Pages", "First Page", "Last Page", "Pages in List" });
    m_exclusion = popup(
        this, "watermarkPageDistributionExclusionModePopupButton", { "None", "First", "Last", "First/Last" });
    m_pageList = new QLineEdit(this);
    m_pageList->setObjectName(QStringLiteral("watermarkPageDistributionPageListTextField"));
    // The items run column by column, top to bottom. The watermark counts them from 1, so "Center"
    // at index 4 is stored as 5.
    m_alignment = popup(this, "watermarkAlginmentPopupButton",
        { "Top-Left", "Left", "Bottom-Left", "Top", "Center", "Bottom", "Top-Right", "Right",
            "Bottom-Right" });
    m_drawOrder = popup(this, "watermarkLayerPopupButton", { "On Top", "Behind" });
    m_layer = new QSpinBox(this);
    m_layer->setObjectName(QStringLiteral("watermarkLayerTextField"));
    m_layer->setRange(0, 999);
    m_rotation = new QDoubleSpinBox(this);
    m_rotation->setObjectName(QStringLiteral("watermarkRotationTextField"));
    m_rotation->setRange(-720, 720);
    m_rotation->setDecimals(2);
    m_tilingRotation = new QCheckBox(this);
    m_opacity = new QDoubleSpinBox(this);
    m_opacity->setObjectName(QStringLiteral("watermarkOpacityTextField"));
    m_opacity->setRange(0, 1);
    m_opacity->setSingleStep(0.05);
    // A typed number reaches the watermark when the typing ends (Return or
    // leaving the field): every change refills the controls from the
    // watermark, which rewrote the number half typed ("0" of "0.5" became
    // "0.00" and the rest was refused; "-3" of "-30" turned into 357).
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*> { m_layer, m_rotation, m_opacity })
        box->setKeyboardTracking(false);
    m_sizing = popup(this, "watermarkSizingModePopupButton",
        { "Original", "Fit", "Fit Proportionally", "Fit Width", "Fit Height", "Tile (Manual Size)",
            "Manual" });
    m_width = new plat::FormattedLineEdit(this);
    m_width->setObjectName(QStringLiteral("watermarkWidthTextField"));
    m_height = new plat::FormattedLineEdit(this);
    m_height->setObjectName(QStringLiteral("watermarkHeightTextField"));
    m_keepProportions = new QCheckBox(this);
    for (auto& gutter : m_gutters)
        gutter = new plat::FormattedLineEdit(this);
    m_previewPage = new QSpinBox(this);
    m_drawsNothing = new QLabel(this);
    m_drawsNothing->setObjectName(QStringLiteral("watermarkDrawsNothingNote"));
    m_drawsNothing->setWordWrap(true);
    m_drawsNothing->hide();
    m_fontButton = new QPushButton(this);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_preview = new VRL_WatermarkPreviewView(this);
    m_preview->setMinimumSize(320, 400);
    // Refills the controls through loadSelection, so it has to follow their creation. It also
    // comes before the connections, which keeps this first fill from setting off any handler.
    resetSpecialMetricsFormatters();
    layOutControls();
    connectListControls();
    connectPlacementControls();
    connectSizeControls();
}

void VRL_WatermarksController::layOutControls()
{
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addWidget(m_nameButton);
    listRow->addWidget(m_addButton);
    listRow->addWidget(m_removeButton);
    auto* form = new QFormLayout;
    form->addRow(listRow);
    const auto row = [form](const char* caption, QWidget* field) { form->addRow(text(caption), field); };
    row("Name:", m_name);
    row("Place on:", m_distribution);
    row("Exclude:", m_exclusion);
    row("Page List:", m_pageList);
    row("Align:", m_alignment);
    row("Layer:", m_drawOrder);
    row("Stacking:", m_layer);
    row("Rotation:", m_rotation);
    row("", m_tilingRotation);
    row("Opacity:", m_opacity);
    auto* sizeBox = new QGroupBox(text("Size"), this);
    auto* sizeForm = new QFormLayout(sizeBox);
    sizeForm->addRow(m_sizing);
    sizeForm->addRow(text("Width:"), m_width);
    sizeForm->addRow(text("Height:"), m_height);
    sizeForm->addRow(m_keepProportions);
    form->addRow(sizeBox);
    form->addRow(m_drawsNothing);
    auto* marginsBox = new QGroupBox(text("Margins"), this);
    auto* marginsForm = new QFormLayout(marginsBox);
    // The order left, top, right, bottom is shared with the setters in connectSizeControls and the
    // values in loadSelection. All three must change together, or a field would edit another
    // margin.
    const char* gutterCaptions[] = { "Left:", "Top:", "Right:", "Bottom:" };
    for (int i = 0; i < 4; ++i)
        marginsForm->addRow(text(gutterCaptions[i]), m_gutters[i]);
    form->addRow(marginsBox);
    form->addRow(m_fontButton);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_preview, 1);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(text("Preview Page:"), this));
    pageRow->addWidget(m_previewPage);
    pageRow->addStretch(1);
    previewColumn->addLayout(pageRow);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addLayout(previewColumn, 1);
    QHBoxLayout* buttons = VRL_sheetButtonRow(this, m_cancel, m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
}

// The list of watermarks and the name.
void VRL_WatermarksController::connectListControls()
{
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading)
            selectWatermark(index);
    });
    // The argument picks the way of adding: 1 makes a watermark that draws its name, 0 asks for a
    // file.
    connect(m_nameButton, &QPushButton::clicked, this, [this] { addWatermark(1); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addWatermark(0); });
    connect(m_removeButton, &QPushButton::clicked, this, &VRL_WatermarksController::removeWatermark);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) {
        // The edit refills the controls while the user is still typing. Naming the field here
        // makes loadSelection leave its text alone, which would otherwise be set again and move
        // the cursor to the end.
        typeInto(m_name, [&] {
            edit([&](VRL_Watermark& w) {
                w.setName(name);
                // A name drawn as the text sizes the watermark anew, as a new font does.
                if (w.useNameAsSource())
                    w.resetSize();
            });
        });
        // The entry is renamed in place; reloading the whole list for each key is not needed. The
        // flag keeps a signal from the combo box from being taken as a new selection.
        m_loading = true;
        m_list->setItemText(m_list->currentIndex(), name);
        m_loading = false;
    });
}

// Where the watermark goes: the pages, the alignment, the layer, the rotation
// and the opacity.
void VRL_WatermarksController::connectPlacementControls()
{
    connect(m_distribution, &QComboBox::currentIndexChanged, this,
        [this](int v) { edit([v](VRL_Watermark& w) { w.setPageDistribution(v); }); });
    connect(m_exclusion, &QComboBox::currentIndexChanged, this,
        [this](int v) { edit([v](VRL_Watermark& w) { w.setPageExclusion(v); }); });
    // The ranges follow the typing; the field shows them in their own form
    // only once the typing ends, so a separator just typed stays.
    connect(m_pageList, &QLineEdit::textEdited, this, [this](const QString& t) {
        typeInto(m_pageList,
            [&] { edit([&](VRL_Watermark& w) { w.setPageRanges(VRL_watermarkPageRangeTokens(t)); }); });
    });
    // The typing is over, so the field is now filled from the stored ranges: "1-3;5" typed by the
    // user can come back joined by a comma and a space.
    connect(m_pageList, &QLineEdit::editingFinished, this, [this] { loadSelection(); });
    // The combo box counts from 0 and the watermark from 1; loadSelection subtracts the 1 again.
    connect(m_alignment, &QComboBox::currentIndexChanged, this,
        [this](int v) { edit([v](VRL_Watermark& w) { w.setAlignment(v + 1); }); });
    connect(m_drawOrder, &QComboBox::currentIndexChanged, this,
        [this](int v) { edit([v](VRL_Watermark& w) { w.setDrawOrder(v); }); });
    connect(m_layer, &QSpinBox::valueChanged, this,
        [this](int v) { edit([v](VRL_Watermark& w) { w.setLayer(quint64(v)); }); });
    connect(m_rotation, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        edit([v](VRL_Watermark& w) { w.setRotation(v); });
        // Brings the angle just stored back towards one turn and shows the corrected value.
        redrawWatermarkPreviewView();
    });
    connect(m_tilingRotation, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](VRL_Watermark& w) { w.setTilingRotation(on); }); });
    connect(m_opacity, &QDoubleSpinBox::valueChanged, this,
        [this](double v) { edit([v](VRL_Watermark& w) { w.setOpacity(v); }); });
}

// The size, the margins, the preview page and the font.
void VRL_WatermarksController::connectSizeControls()
{
    connect(m_sizing, &QComboBox::currentIndexChanged, this, [this](int v) {
        if (!m_loading)
            sizingModeChosen(v);
    });
    // Runs when a value is committed, not for each key, so a half typed length does not resize the
    // watermark.
    connect(m_width, &plat::FormattedLineEdit::valueCommitted, this,
        [this] { sizeEdited(Qt::Horizontal, m_width->value().toDouble()); });
    connect(m_height, &plat::FormattedLineEdit::valueCommitted, this,
        [this] { sizeEdited(Qt::Vertical, m_height->value().toDouble()); });
    // Member pointers let the four margins share one handler. Their order must match that of
    // m_gutters.
    const std::array<void (VRL_Watermark::*)(double), 4> gutterSetters = { &VRL_Watermark::setLeftGutter,
        &VRL_Watermark::setTopGutter, &VRL_Watermark::setRightGutter, &VRL_Watermark::setBottomGutter };
    for (int i = 0; i < 4; ++i) {
        plat::FormattedLineEdit* field = m_gutters[i];
        // Copied into the handler by value, because the array and the loop variable are gone when
        // the signal arrives.
        const auto setter = gutterSetters[size_t(i)];
        connect(field, &plat::FormattedLineEdit::valueCommitted, this, [this, field, setter] {
            // An emptied field clears the margin.
            const double v = field->value().isValid() ? field->value().toDouble() : 0.0;
            edit([v, setter](VRL_Watermark& w) { (w.*setter)(v); });
        });
    }
    connect(m_previewPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (!m_loading)
            setPreviewPageNumber(quint64(std::max(page, 0)));
    });
    connect(m_fontButton, &QPushButton::clicked, this, &VRL_WatermarksController::showWatermarkFontsPanel);
}

void VRL_WatermarksController::localize()
{
    setWindowTitle(text("Watermarks"));
    m_nameButton->setText(text("Name"));
    m_nameButton->setToolTip(tip("Add a watermark whose name is used as the rendered text."));
    m_addButton->setToolTip(tip("Add a watermark by importing a graphics or text file."));
    m_removeButton->setToolTip(tip("Remove the selected watermark."));
    m_tilingRotation->setText(text("Turn each tile"));
    m_keepProportions->setText(text("Keep proportions"));
    m_fontButton->setText(text("Font"));
    m_ok->setText(text("OK"));
    m_cancel->setText(text("Cancel"));
}

void VRL_WatermarksController::resetSpecialMetricsFormatters()
{
    // A width or height below 0.1 is outside the formatter's range, which keeps sizes above zero.
    // Margins take negative numbers, so a watermark can reach past the page edge.
    m_width->setFormatter(lengthFormatter(0.1));
    m_height->setFormatter(lengthFormatter(0.1));
    for (plat::FormattedLineEdit* gutter : m_gutters)
        gutter->setFormatter(lengthFormatter(-999999));
    // Shows the stored values again through the new formatters; the watermark itself is not
    // converted.
    loadSelection();
}

// ---- the list --------------------------------------------------------------------------------------------

VRL_WatermarkPointerList VRL_WatermarksController::watermarks() const
{
    // Yields an empty list once the document is gone, so callers that go through it need no check
    // of their own.
    return m_document ? m_document->watermarks() : VRL_WatermarkPointerList();
}

// Looks up the combo box's index in the document's list, so the answer is right just while both
// have the same order. Null comes back for no selection, for an index past the end and for a
// closed document, and callers must test for it.
std::shared_ptr<VRL_Watermark> VRL_WatermarksController::selectedWatermark() const
{
    const VRL_WatermarkPointerList list = watermarks();
    const int index = m_list->currentIndex();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

void VRL_WatermarksController::reloadList()
{
    // Clearing and filling the box changes its current index several times. Without the flag, each
    // change would select a watermark from a list half built.
    m_loading = true;
    const int current = m_list->currentIndex();
    m_list->clear();
    for (const auto& w : watermarks())
        m_list->addItem(w->name());
    // Keeps the position where it can: index 2 in a list that shrank to two entries becomes 1, and
    // an empty list gives -1. Callers that want another entry select it afterwards.
    m_list->setCurrentIndex(std::min(current, m_list->count() - 1));
    m_loading = false;
}

void VRL_WatermarksController::selectWatermark(int index)
{
    m_loading = true;
    // An index past the end selects nothing instead of leaving the old entry current.
    m_list->setCurrentIndex(index < m_list->count() ? index : -1);
    m_loading = false;
    // A null size means "not known yet". It makes sizeEdited start from the new watermark's
    // original size instead of the proportions of the one selected before.
    m_previousSize = QSizeF(0, 0);
    loadSelection();
    actualizeInterfaceItems();
}

// The one place where the watermark's values reach the controls. It runs after each edit, so
// values the watermark has adjusted show at once, and it depends on edit ignoring signals while
// m_loading is set.
void VRL_WatermarksController::loadSelection()
{
    const auto w = selectedWatermark();
    m_loading = true;
    const QList<QWidget*> fields = { m_name, m_distribution, m_exclusion, m_pageList, m_alignment,
        m_drawOrder, m_layer, m_rotation, m_tilingRotation, m_opacity, m_sizing, m_width, m_height,
        m_keepProportions, m_gutters[0], m_gutters[1], m_gutters[2], m_gutters[3] };
    for (QWidget* field : fields)
        field->setEnabled(bool(w));
    m_removeButton->setEnabled(bool(w));
    if (w) {
        const auto show = [this](QLineEdit* field, const QString& text) {
            // The field being typed into keeps its text; the other one is refilled as usual.
            if (field != m_typingInto)
                field->setText(text);
        };
        show(m_name, w->name());
        m_distribution->setCurrentIndex(w->pageDistribution());
        m_exclusion->setCurrentIndex(w->pageExclusion());
        show(m_pageList, w->pageRanges().join(QStringLiteral(", ")));
        // The page list and the exclusion rule shut each other out: explicit pages need no
        // exclusion, and the other choices do not use the list.
        m_pageList->setEnabled(w->pageDistribution() == VRLWatermarkPagesInList);
        m_exclusion->setEnabled(w->pageDistribution() != VRLWatermarkPagesInList);
        // A stored value outside 1 to 9 is shown as the nearest item: 0 shows index 0, and 12
        // shows index 8. The watermark keeps its value, since edit ignores changes made while
        // loading.
        m_alignment->setCurrentIndex(int(std::clamp<qint64>(w->alignment(), 1, 9) - 1));
        m_drawOrder->setCurrentIndex(w->drawOrder() == 1 ? 1 : 0);
        // A layer above 999 shows as 999, the spin box's limit. The stored layer stays until the
        // user changes it.
        m_layer->setValue(int(std::min<quint64>(w->layer(), 999)));
        m_rotation->setValue(w->rotation());
        m_tilingRotation->setChecked(w->isTilingRotation());
        m_opacity->setValue(w->opacity());
        m_sizing->setCurrentIndex(w->sizingMode());
        m_width->setValue(w->width());
        m_height->setValue(w->height());
        // The size is typed only where it is not found from the page.
        const bool manual
            = w->sizingMode() == VRLWatermarkSizeTile || w->sizingMode() == VRLWatermarkSizeManual;
        m_width->setEnabled(manual);
        m_height->setEnabled(manual);
        m_keepProportions->setEnabled(manual);
        // Turning each tile has a meaning just when tiling, so this box is enabled for that mode
        // alone, unlike the size fields above.
        m_tilingRotation->setEnabled(w->sizingMode() == VRLWatermarkSizeTile);
        const double gutters[] = { w->leftGutter(), w->topGutter(), w->rightGutter(), w->bottomGutter() };
        for (int i = 0; i < 4; ++i)
            m_gutters[i]->setValue(gutters[i]);
    }
    // A watermark set so that it draws nothing says so as it is set.
    const QString nothing = w ? w->whyItDrawsNothing(std::max<quint64>(m_previewPageNumber, 1)) : QString();
    // An empty reason hides the note. Without a selection the text is empty too.
    m_drawsNothing->setText(nothing);
    m_drawsNothing->setVisible(!nothing.isEmpty());
    m_loading = false;
}

template <class Typing> void VRL_WatermarksController::typeInto(QLineEdit* field, Typing typing)
{
    // The earlier field is put back rather than null, so a call made inside another leaves the
    // outer one's protection in place.
    QLineEdit* const outer = m_typingInto;
    m_typingInto = field;
    typing();
    m_typingInto = outer;
}

template <class Change> void VRL_WatermarksController::edit(Change change)
{
    // Refilling a control emits the same signals as the user does. This test breaks the circle of
    // edit, watermarksEdited, loadSelection and back to edit.
    if (m_loading)
        return;
    const auto w = selectedWatermark();
    if (!w)
        return;
    change(*w);
    // Runs after the change, as it passes the edited state on to the drawings and the controls.
    watermarksEdited();
}

// Follows each change made directly to a watermark, whether from a control here or from a drag in
// the preview. Without it the drawings would keep showing the state before the change.
void VRL_WatermarksController::watermarksEdited()
{
    if (!m_document)
        return;
    // The drawings take copies: give them the edited list again.
    m_document->setWatermarks(m_document->watermarks());
    m_document->setCanvasNeedsDisplay();
    // The page shown is told that its annotations changed before the preview is asked to repaint.
    if (const auto page = m_preview->currentPage())
        m_preview->annotationsChangedOnPage(page);
    m_preview->setNeedsDisplay(true);
    loadSelection();
}

void VRL_WatermarksController::actualizeInterfaceItems()
{
    const auto w = selectedWatermark();
    // The font applies to a watermark that draws its name; the button is disabled for others and
    // without a selection.
    m_fontButton->setEnabled(w && w->useNameAsSource());
    if (m_document)
        m_preview->setDisplayBox(m_document->canvasDisplayBox());
}

void VRL_WatermarksController::appendWatermark(const std::shared_ptr<VRL_Watermark>& watermark)
{
    if (!m_document || !watermark)
        return;
    // The order matters: the document gets the list first, reloadList then reads it back into the
    // combo box, and only after that does the new last index exist to be selected. No undo step is
    // registered here; processWatermarks records the session as a whole.
    VRL_WatermarkPointerList list = m_document->watermarks();
    list.append(watermark);
    m_document->setWatermarks(list);
    reloadList();
    selectWatermark(int(list.size()) - 1);
    watermarksEdited();
}

void VRL_WatermarksController::addWatermark(int tag)
{
    if (!m_document)
        return;
    const auto owner = m_document->sourcePDFDocument();
    if (tag == 1) {
        // An empty source makes the name the drawn text, so the user sees the placeholder and is
        // prompted to change it.
        appendWatermark(VRL_Watermark::create(text("Modify Me"), VRL_Watermark::Source(), owner));
    } else if (tag == 0) {
        auto* panel = new plat::OpenPanel(this);
        QStringList extensions;
        // The patterns have the form "*.png" while the panel takes bare extensions; dropping two
        // characters leaves "png".
        for (const QString& pattern : VRL_acceptedWatermarkFilePatterns())
            extensions << pattern.mid(2);
        panel->setAllowedFileTypes(extensions);
        // The panel answers later, when the controller may be gone. The guarded pointer turns null
        // in that case, and the import is left out.
        QPointer<VRL_WatermarksController> self(this);
        panel->beginSheet(this, [self, panel](int code) {
            // The paths are taken before the panel is given up for deletion. Of several files the
            // first is imported; one that does not load gives a beep, while cancelling stays
            // silent.
            const QStringList files = panel->filePaths();
            panel->deleteLater();
            if (self && code == plat::Sheet::OK && !files.isEmpty()
                && !self->importWatermarkFromFile(files.first()))
                plat::Beep::play();
        });
        // Nothing has been added at this point. The import refreshes the interface itself through
        // appendWatermark.
        return;
    }
    actualizeInterfaceItems();
}

bool VRL_WatermarksController::importWatermarkFromFile(const QString& path)
{
    if (!m_document)
        return false;
    const auto source = VRL_watermarkSourceForFile(path);
    if (!source)
        return false;
    auto watermark
        = VRL_Watermark::create(QFileInfo(path).completeBaseName(), *source, m_document->sourcePDFDocument());
    // A text wider than the page starts at the left edge.
    if (source->text) {
        // The page's width in the box now shown is the measure. Without a current page it counts
        // as 0, and the alignment stays as created.
        const auto page = m_preview->currentPage();
        const double pageWidth = page ? page->boundsForBox(m_preview->displayBox()).width() : 0;
        if (pageWidth > 0 && watermark->originalSize().width() > pageWidth)
            watermark->setAlignment(VRLWatermarkAlignCenterLeft);
    }
    appendWatermark(watermark);
    return true;
}

void VRL_WatermarksController::removeWatermark()
{
    const int index = m_list->currentIndex();
    // A copy of the list is changed and then set, so the document learns of the removal in one
    // step.
    VRL_WatermarkPointerList list = watermarks();
    if (!m_document || index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    m_document->setWatermarks(list);
    reloadList();
    // The entry that moved up is selected, or the new last one: removing index 2 of three selects
    // 1, and removing the sole watermark gives -1, no selection.
    selectWatermark(std::min(index, int(list.size()) - 1));
    watermarksEdited();
}

// ---- size and preview
// ------------------------------------------------------------------------------------------

void VRL_WatermarksController::sizingModeChosen(int mode)
{
    const auto w = selectedWatermark();
    if (!w)
        return;
    if (m_previousSize.isNull())
        m_previousSize = w->originalSize();
    w->setSizingMode(mode);
    // The original size is written into the watermark, so a later change to "Manual" starts from
    // these numbers and not from an older size.
    if (mode == VRLWatermarkSizeOriginal) {
        w->setWidth(w->originalSize().width());
        w->setHeight(w->originalSize().height());
    }
    // Remembers the size of the new mode as the base for the proportions of the next typed length.
    m_previousSize = QSizeF(w->width(), w->height());
    watermarksEdited();
    actualizeInterfaceItems();
}

// Sets one side and, with "Keep proportions" on, the other by the ratio of the previous size. From
// 200 by 100, typing a width of 300 gives a height of 300 * 100 / 200 = 150.
void VRL_WatermarksController::sizeEdited(Qt::Orientation side, double length)
{
    const auto w = selectedWatermark();
    if (!w || m_loading)
        return;
    if (m_previousSize.isNull())
        m_previousSize = w->originalSize();
    // The edited side and the other one, each as the previous size had it.
    const bool width = side == Qt::Horizontal;
    // The ratio must come from the size before the edit; once the new length is set, the watermark
    // no longer has it.
    const double previous = width ? m_previousSize.width() : m_previousSize.height();
    const double previousOther = width ? m_previousSize.height() : m_previousSize.width();
    const auto setSide = width ? &VRL_Watermark::setWidth : &VRL_Watermark::setHeight;
    const auto setOther = width ? &VRL_Watermark::setHeight : &VRL_Watermark::setWidth;
    (w.get()->*setSide)(length);
    // A previous side of 0 has no ratio and would divide by zero, so the other side is then left
    // as it is.
    if (m_keepProportions->isChecked() && previous > 0)
        (w.get()->*setOther)(length * previousOther / previous);
    // The next edit scales from this result. With the proportions unlocked, it is how a new ratio
    // is taken up.
    m_previousSize = QSizeF(w->width(), w->height());
    watermarksEdited();
}

void VRL_WatermarksController::setPreviewPageNumber(quint64 page)
{
    m_previewPageNumber = page;
    redrawWatermarkPreviewView();
}

void VRL_WatermarksController::redrawWatermarkPreviewView()
{
    const auto pdf = m_preview->document();
    const quint64 count = pdf ? quint64(pdf->pageCount()) : 0;
    // A page past the end becomes the last one, with a beep: 12 in a document of ten pages shows
    // page 10. Without a PDF the count is 0, and no page is gone to.
    if (m_previewPageNumber > count) {
        m_previewPageNumber = count;
        plat::Beep::play();
    }
    if (const auto w = selectedWatermark()) {
        // One turn is added or taken away per call: 400 becomes 40, and -30 becomes 330.
        if (w->rotation() >= 360)
            w->setRotation(w->rotation() - 360);
        else if (w->rotation() < 0)
            w->setRotation(w->rotation() + 360);
    }
    if (m_previewPageNumber != 0 && pdf)
        m_preview->goToPage(pdf->pageAtIndex(qint64(m_previewPageNumber) - 1));
    // The spin box may show another number than the one in force; the flag keeps the correction
    // from asking for the page again.
    m_loading = true;
    m_previewPage->setValue(int(m_previewPageNumber));
    m_loading = false;
    watermarksEdited();
}

// ---- fonts
// ------------------------------------------------------------------------------------------------------

void VRL_WatermarksController::showWatermarkFontsPanel()
{
    const auto w = selectedWatermark();
    plat::FontManager* manager = plat::FontManager::shared();
    // Directs the shared font manager's changes to this controller while it exists, and
    // processWatermarks releases it. The string is the name of the method below, so the two must
    // be renamed together.
    if (!m_fontOverride)
        m_fontOverride = std::make_unique<plat::FontManager::TargetOverride>(
            this, QStringLiteral("userChangedWatermarkFont"));
    // The panel opens with the watermark's own font, and later conversions start from what the
    // user sees there.
    if (w)
        manager->setSelectedFont(w->fontAttributes().value(VRL_Watermark::FontAttribute).value<QFont>());
    manager->orderFrontFontPanel();
    // Opening the panel again must not connect a second time, or each colour change would be
    // applied twice.
    if (!m_colorConnection)
        m_colorConnection = connect(
            plat::ColorPanel::shared(), &plat::ColorPanel::colorChanged, this, [this](const QColor& color) {
                edit([&](VRL_Watermark& w) {
                    // The attributes are changed in a copy and set as a whole, which keeps the
                    // font when the colour changes. A colour does not alter the text's extent, so
                    // the size is not reset.
                    QVariantMap attributes = w.fontAttributes();
                    attributes.insert(VRL_Watermark::ColorAttribute, color);
                    w.setFontAttributes(attributes);
                });
            });
}

void VRL_WatermarksController::userChangedWatermarkFont(QObject* sender)
{
    // A call from another sender, or without one, falls back to the shared manager.
    auto* manager = qobject_cast<plat::FontManager*>(sender);
    if (!manager)
        manager = plat::FontManager::shared();
    edit([manager](VRL_Watermark& w) {
        QVariantMap attributes = w.fontAttributes();
        attributes.insert(VRL_Watermark::FontAttribute,
            manager->convertFont(attributes.value(VRL_Watermark::FontAttribute).value<QFont>()));
        w.setFontAttributes(attributes);
        // The text takes another extent in the new font, so the size found for the old one no
        // longer fits.
        w.resetSize();
    });
    actualizeInterfaceItems();
}

// ---- ending
// -----------------------------------------------------------------------------------------------------

void VRL_WatermarksController::processWatermarks(bool apply)
{
    // The font panel and the colour panel are shared by the program. They are let go before the
    // document is tested, so this also happens when the document has closed first.
    m_fontOverride.reset();
    disconnect(m_colorConnection);
    if (!m_document)
        return;
    const VRL_WatermarkPointerList current = m_document->watermarks();
    // An untouched list leaves no undo step, and neither do edits that end where they began.
    if (VRL_watermarkListsEqual(m_originalWatermarks, current))
        return;
    if (apply) {
        // The edits are already in the document, so setting the list again changes nothing to see;
        // the call is there to register the undo step. Both lists are copies, which keeps that
        // step apart from later edits.
        VRL_undoableReplaceWatermarks(
            *m_document, VRL_copyWatermarks(current), VRL_copyWatermarks(m_originalWatermarks));
        // The applied state is the new starting point, so a second call without further edits
        // finds equal lists and does nothing.
        m_originalWatermarks = VRL_copyWatermarks(current);
    } else {
        // Copies go to the document and the originals stay untouched, so a later session of the
        // same controller can still compare with them and restore them.
        m_document->setWatermarks(VRL_copyWatermarks(m_originalWatermarks));
        m_document->setCanvasNeedsDisplay();
    }
    // Names and the number of entries may have changed with the restored list, and the combo box
    // has to match it again.
    reloadList();
}

void VRL_WatermarksController::beginSheet()
{
    // Null when the document is gone; the sheet is begun all the same, without a window to attach
    // to.
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    plat::Sheet::begin(
        this, window,
        [self = QPointer<VRL_WatermarksController>(this)](int code) {
            // Any code but OK counts as Cancel and restores the original watermarks. The guarded
            // pointer covers a controller deleted before the sheet reports its end.
            if (self)
                self->processWatermarks(code == plat::Sheet::OK);
        },
        plat::Sheet::Ownership::Keep);
}
