// The booklet sheet: turns the open document into a booklet (two pages side
// by side on each sheet side, folded as one signature or nested in signatures
// of n sheets) with a chosen sheet size, gutter, margin, scaling, paper
// thickness and finishing marks, shows the result in a live preview and
// exports it as a PDF file in the background with its progress.
//
// It keeps no template: after every change it rebuilds one from its working
// settings, which the document keeps while it is open (Done and every mark
// toggle store them there).
#pragma once

#include "document/DocumentWorkingSettings.h"
#include "imposition/ImposedDocument.h"
#include "imposition/editors/BookletImposition.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class PDFVarnelDocument;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class TQMetricsTextField;
class VRL_ImpositionExport;
class VRL_ImpositionPreview;

class VRL_BookletImpositionController : public QDialog
{
    Q_OBJECT
public:
    explicit VRL_BookletImpositionController(PDFVarnelDocument* document, QWidget* parent = nullptr);
    ~VRL_BookletImpositionController() override;

    PDFVarnelDocument* document() const;
    const VRL_ImposedPDFDocument& imposedPDF() const { return *m_imposed; }
    const VRLCommonImpositionDefaults& workingSettings() const { return m_working; }
    // The message of the last layout that failed, empty otherwise.
    QString layoutError() const { return m_layoutError; }
    VRL_ImpositionPreview* previewCanvas() const { return m_preview; }

    // Begins the sheet on the document's window and builds the booklet.
    void show();
    // Done: stores the working settings on the document and ends the sheet.
    void dismiss();

    // ---- the controls' actions (each rebuilds the booklet)
    // A paper code; a code outside the paper table stands for "Default".
    void userChangedPaperSize(qint64 code);
    void userChangedPaperSizeDimension();
    void userChangedScalingMode(qint64 mode);
    void userChangedNumberOfSheetsPerSignature(int index);
    void userChangedGutterAmount();
    void userChangedMarginAmount();
    void userChangedPaperThickness();
    void toggleMark(BookletImposition::Mark mark);

    // ---- export
    // Asks for a file in a save panel, then writes to it.
    void exportBooklet();
    // Writes the booklet as it is now to the file, in the background.
    void writeTo(const QString& path);
    bool isWriting() const;
    QString statusText() const;

    // The sheet size of the settings, the printer's paper for "Default".
    QSizeF storedSheetSize() const;
    // That size turned to hold the block of pages (zero without pages).
    QSizeF sheetSizeForRows(int rows, int columns) const;

signals:
    // After a write ended (ok false: failed or cancelled).
    void writeEnded(bool ok, const QString& error);

private:
    void buildControls();
    void localize();
    void setupImposition();
    void feedbackUserSettings();
    void changeSettings(const std::function<void(VRLCommonImpositionDefaults&)>& change);
    void storeSettingsOnDocument();
    void setEditingEnabled(bool enabled);
    void updatePaperMenuChecks();
    void defaultUnitsChanged();

    QPointer<PDFVarnelDocument> m_document;
    const std::shared_ptr<VRL_ImposedPDFDocument> m_imposed = std::make_shared<VRL_ImposedPDFDocument>();
    VRLCommonImpositionDefaults m_working;
    QString m_layoutError;
    VRL_ImpositionExport* m_exporter = nullptr;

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
    QPushButton* m_export = nullptr;
    QPushButton* m_done = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QList<QLabel*> m_labels;
};
