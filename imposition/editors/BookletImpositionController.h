// The booklet sheet: turns the open document into a booklet (two pages side
// by side on each sheet side, folded as one signature or nested in signatures
// of n sheets) with a chosen sheet size, gutter, margin, scaling, paper
// thickness and finishing marks, shows the result in a live preview and
// exports it as a PDF file in the background with its progress.
//
// It keeps no template: after every change it rebuilds one from its working
// settings, which the document keeps while it is open (Done and every mark
// toggle store them there). A length that leaves the pages no room on the
// sheet, or makes them overlap, is refused where it is typed, with the
// reason. Cancel, Escape, closing and the messages are those of every
// imposition sheet (VRL_ImpositionSheet).
#pragma once

#include "document/DocumentWorkingSettings.h"
#include "imposition/editors/BookletImposition.h"
#include "imposition/editors/ImpositionSheet.h"

#include <functional>
#include <memory>

class PDFVarnelDocument;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TQMetricsTextField;
class VRL_ImpositionPreview;
class VRL_ImpositionTemplate;

class VRL_BookletImpositionController : public VRL_ImpositionSheet
{
    Q_OBJECT
public:
    explicit VRL_BookletImpositionController(PDFVarnelDocument* document, QWidget* parent = nullptr);
    ~VRL_BookletImpositionController() override;

    PDFVarnelDocument* document() const;
    const VRLCommonImpositionDefaults& workingSettings() const { return m_working; }
    // The message of the last layout that failed, empty otherwise.
    QString layoutError() const { return m_imposed->layoutStatus().error; }
    VRL_ImpositionPreview* previewCanvas() const { return m_preview; }

    // Begins the sheet on the document's window and builds the booklet.
    void show();
    // Done: stores the working settings on the document and ends the sheet.
    void dismiss() override;

    // ---- the controls' actions (each rebuilds the booklet)
    // A paper code; a code outside the paper table stands for "Default".
    void userChangedPaperSize(qint64 code);
    // The lengths, from their fields (typed: text the field could not
    // read, null for the field's value).
    void userChangedPaperSizeDimension();
    void userChangedScalingMode(qint64 mode);
    void userChangedNumberOfSheetsPerSignature(int index);
    void userChangedGutterAmount(const QString& typed = {});
    void userChangedMarginAmount(const QString& typed = {});
    void userChangedPaperThickness(const QString& typed = {});
    void toggleMark(BookletImposition::Mark mark);

    // ---- export
    // Asks for a file in a save panel, then writes to it.
    void exportBooklet();

    // The sheet size of the settings, the printer's paper for "Default".
    QSizeF storedSheetSize() const { return storedSheetSize(m_working); }
    // That size turned to hold the block of pages (zero without pages).
    QSizeF sheetSizeForRows(int rows, int columns) const
    {
        return sheetSizeForRows(m_working, rows, columns);
    }

protected:
    void exportClicked() override { exportBooklet(); }
    void setEditingEnabled(bool enabled) override;

private:
    void buildControls();
    void localize();
    void setupImposition();
    void feedbackUserSettings();
    void changeSettings(const std::function<void(VRLCommonImpositionDefaults&)>& change);
    // A length typed into field: refused with the reason when it is out of
    // the field's range, or leaves the pages less room on the sheet than
    // they had and none at all; otherwise change gets it. typed: text the
    // field itself refused (null for its value).
    void changeLength(TQMetricsTextField* field, double minimum,
        const std::function<void(VRLCommonImpositionDefaults&, double)>& change, const QString& typed = {});
    // A change that leaves the pages less room than they had and none at
    // all is refused with the reason (true); the fields show what is kept.
    bool refusedForRoom(const VRLCommonImpositionDefaults& changed);
    // The sheet's width or height typed into its field.
    void sheetSideTyped(TQMetricsTextField* field, const QString& typed);
    std::shared_ptr<VRL_ImpositionTemplate> templateFor(const VRLCommonImpositionDefaults& settings) const;
    QSizeF storedSheetSize(const VRLCommonImpositionDefaults& settings) const;
    QSizeF sheetSizeForRows(const VRLCommonImpositionDefaults& settings, int rows, int columns) const;
    void storeSettingsOnDocument();
    void updatePaperMenuChecks();
    void defaultUnitsChanged();

    VRLCommonImpositionDefaults m_working;

    VRL_ImpositionPreview* m_preview = nullptr;
    QPushButton* m_sheetSizePopup = nullptr;
    QMenu* m_sheetSizeMenu = nullptr;
    TQMetricsTextField* m_sheetWidth = nullptr;
    TQMetricsTextField* m_sheetHeight = nullptr;
    QComboBox* m_sheetsPerSignature = nullptr;
    TQMetricsTextField* m_gutter = nullptr;
    TQMetricsTextField* m_minimumMargin = nullptr;
    TQMetricsTextField* m_paperThickness = nullptr;
    QComboBox* m_scaling = nullptr;
    QToolButton* m_finishingMarks = nullptr;
    QMenu* m_finishingMarksMenu = nullptr;
    QList<QLabel*> m_labels;
};
