// VRL_WatermarksController: the sheet in which the user manages a document's
// watermarks: the list (by name), adding a watermark that draws its name,
// importing an image, PDF or text file, removing one, and the settings of the
// selected watermark beside a preview of a page. Edits change the document's
// list in place, so the preview and the canvas show them at once; OK commits
// the whole new list as one undo step "Change watermarks", Cancel puts the
// list back as it was.
#pragma once

#include "document/PDFVarnelDocument.h"

#include "platform/ui/FontManager.h"

#include <QColor>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class VRL_Watermark;
class VRL_WatermarkPreviewView;

namespace plat {
class FormattedLineEdit;
}

using VRL_WatermarkPointerList = QList<std::shared_ptr<VRL_Watermark>>;

// Full copies of the watermarks, in order.
VRL_WatermarkPointerList VRL_copyWatermarks(const VRL_WatermarkPointerList& list);
// Whether the two lists hold equal watermarks in the same order.
bool VRL_watermarkListsEqual(const VRL_WatermarkPointerList& a, const VRL_WatermarkPointerList& b);
// Gives the document the new list as one undo step "Change watermarks"; the
// undo puts `previous` back (and registers the redo in turn).
void VRL_undoableReplaceWatermarks(PDFVarnelDocument& document, const VRL_WatermarkPointerList& replacement,
    const VRL_WatermarkPointerList& previous);
// Puts one watermark into the document's list at the index (clamped), or
// takes the one at the index out, as one undo step "Change watermarks"; the
// other watermarks are not copied.
void VRL_undoableInsertWatermark(
    PDFVarnelDocument& document, const std::shared_ptr<VRL_Watermark>& watermark, qsizetype index);
void VRL_undoableRemoveWatermark(PDFVarnelDocument& document, qsizetype index);

class VRL_WatermarksController : public QDialog
{
    Q_OBJECT
public:
    explicit VRL_WatermarksController(PDFVarnelDocument* document, QWidget* parent = nullptr);
    ~VRL_WatermarksController() override;

    // Opens the sheet on the document's window.
    void beginSheet();
    // The end of the sheet: OK (apply) commits, Cancel restores.
    void processWatermarks(bool apply);

    // ---- editing
    // Tag 1: a watermark "Modify Me" that draws its name; tag 0: an import
    // through an open panel; anything else adds nothing.
    void addWatermark(int tag);
    // Adds a watermark made from the file; false when the file is not of an
    // accepted kind or does not load. Wide texts are aligned centre left.
    bool importWatermarkFromFile(const QString& path);
    // Adds a watermark to the list and selects it.
    void appendWatermark(const std::shared_ptr<VRL_Watermark>& watermark);
    void removeWatermark();
    std::shared_ptr<VRL_Watermark> selectedWatermark() const;
    void selectWatermark(int index);
    VRL_WatermarkPointerList watermarks() const;

    // The size rules: choosing "Original" restores the natural size; with
    // proportions kept, a new width sets the height (and the other way
    // round) by the previous proportions. Horizontal is the width.
    void sizingModeChosen(int mode);
    void sizeEdited(Qt::Orientation side, double length);
    // Brings the preview page into range (beep when lowered) and the rotation
    // into 0..360 by one step, then shows the page and redraws.
    void redrawWatermarkPreviewView();
    // The document's list changed in place: the drawings and the preview follow.
    void watermarksEdited();

    quint64 previewPageNumber() const { return m_previewPageNumber; }
    void setPreviewPageNumber(quint64 page);
    VRL_WatermarkPreviewView* previewView() const { return m_preview; }
    QCheckBox* sizingConstraintCheckBox() const { return m_keepProportions; }
    QComboBox* watermarksListPopupButton() const { return m_list; }
    QPushButton* watermarkFontButton() const { return m_fontButton; }
    QSizeF previousWatermarkSize() const { return m_previousSize; }

public slots:
    void userChangedWatermarkFont(QObject* sender);
    void showWatermarkFontsPanel();

private:
    void localize();
    void buildControls();
    void layOutControls();
    void connectListControls();
    void connectPlacementControls();
    void connectSizeControls();
    void loadSelection();
    void reloadList();
    void actualizeInterfaceItems();
    void resetSpecialMetricsFormatters();
    // Runs the change on the selected watermark, then refreshes.
    template <class Change> void edit(Change change);
    // Runs the typing's edit while the field keeps the text as typed.
    template <class Typing> void typeInto(QLineEdit* field, Typing typing);

    QPointer<PDFVarnelDocument> m_document;
    VRL_WatermarkPointerList m_originalWatermarks;
    quint64 m_previewPageNumber = 1;
    QSizeF m_previousSize { 0, 0 };
    bool m_loading = false;
    QLineEdit* m_typingInto = nullptr;
    std::unique_ptr<plat::FontManager::TargetOverride> m_fontOverride;
    QMetaObject::Connection m_colorConnection;

    QComboBox* m_list = nullptr;
    QPushButton* m_nameButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_distribution = nullptr;
    QComboBox* m_exclusion = nullptr;
    QLineEdit* m_pageList = nullptr;
    QComboBox* m_alignment = nullptr;
    QComboBox* m_drawOrder = nullptr;
    QSpinBox* m_layer = nullptr;
    QDoubleSpinBox* m_rotation = nullptr;
    QCheckBox* m_tilingRotation = nullptr;
    QDoubleSpinBox* m_opacity = nullptr;
    QComboBox* m_sizing = nullptr;
    plat::FormattedLineEdit* m_width = nullptr;
    plat::FormattedLineEdit* m_height = nullptr;
    QCheckBox* m_keepProportions = nullptr;
    plat::FormattedLineEdit* m_gutters[4] = {};
    QSpinBox* m_previewPage = nullptr;
    // Says why the selected watermark draws nothing, when it does not.
    QLabel* m_drawsNothing = nullptr;
    QPushButton* m_fontButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    VRL_WatermarkPreviewView* m_preview = nullptr;
};

// Splits the page-list field into range tokens at , ; : ' . / \ | and spaces
// (a hyphen stays inside its token).
QStringList VRL_watermarkPageRangeTokens(const QString& text);
