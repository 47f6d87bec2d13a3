// The OCR set-up sheet: every choice of one recognition run (what to make of
// the text, which pages, which page boxes, three preparation filters with a
// live preview of one page, deskewing, the resolution of searchable pages,
// corrections before finalising, the languages), handed on OK in one request
// to its delegate, the document's OCR controller. The values start from the
// settings; the three "Store as defaults" buttons write them back.
//
// The preview renders the page shown in the sheet's page view once (in
// memory, never through a file), and each change of a filter filters a copy
// of it on the sheet's own workers; the sheet waits for them when it goes.
//
// The languages popover lists the shell's language catalogue with a check
// box per language and whether its data is installed; turning on a missing
// language offers its download, and a download that ends well joins the
// active languages.
#pragma once

#include "ocr/OcrController.h"
#include "platform/pdfview/PDFView.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <memory>

class PDFVarnelDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableWidget;
class QTextEdit;
namespace plat {
class Popover;
class Spinner;
} // namespace plat

// The sheet's page view: the page the preview shows is washed with yellow.
class VRL_OCRSetupPDFView : public plat::PDFView
{
public:
    using plat::PDFView::PDFView;

protected:
    void drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter) override;
};

class VRL_SetupOCRWindowController : public QDialog
{
    Q_OBJECT
public:
    // Opens a new sheet on the document's window with the page scope preset.
    static VRL_SetupOCRWindowController* showFor(VRL_OCRController* delegate, int defaultAffectedPagesType);
    // The sheet open on the document's window, or none.
    static VRL_SetupOCRWindowController* of(const PDFVarnelDocument* document);

    VRL_SetupOCRWindowController(
        PDFVarnelDocument* document, VRL_OCRController* delegate, QWidget* parent = nullptr);
    ~VRL_SetupOCRWindowController() override;

    void setDefaultAffectedPagesType(int type);
    int defaultAffectedPagesType() const { return m_defaultAffectedPagesType; }
    // Begins the sheet on the document's window.
    void show();
    // OK (1) or Cancel (0).
    void endSession(int code);

    // ---- values
    bool autoDeskew() const { return m_autoDeskew; }
    float gammaValue() const { return m_gammaValue; }
    float contrastValue() const { return m_contrastValue; }
    qint32 backgroundThreshold() const { return m_backgroundThreshold; }
    unsigned targetDPIFactor() const { return m_targetDPIFactor; }
    QList<int> displayBoxesToRecognize() const { return m_displayBoxes; }
    QStringList activeLanguages() const { return m_activeLanguages; }
    QStringList languagesBeingDownloaded() const { return m_languagesBeingDownloaded; }
    QVariantMap filters() const;
    QStringList activeLanguagesFilteredToInstalled() const;
    // The request OK sends now.
    VRL_OCRRequest request() const;

    // The value labels' texts: round((gamma - 1) x 10) and round(contrast x 10).
    static QString gammaLabelText(float gamma);
    static QString contrastLabelText(float contrast);
    // Contrast is kept at tenths.
    static float contrastFromSlider(double sliderValue);

    // ---- preview
    QImage baseImage() const { return m_baseImage; }
    QImage previewImage() const { return m_previewImage; }
    unsigned spinnerRequestCount() const { return m_spinnerRequestCount; }
    // Pages rendered and filter runs made so far (each on the workers).
    int previewRuns() const { return m_previewRuns; }
    int baseImagesMade() const { return m_baseImagesMade; }
    VRL_OCRSetupPDFView* pdfView() const { return m_pdfView; }

    // ---- languages (rows follow the catalogue)
    QVariantList languageCatalogue() const { return m_catalogue; }
    int rowForLanguageCode(const QString& code) const;
    QTableWidget* languagesTableView() const { return m_languagesTable; }
    // The check box and status cell of a row.
    QCheckBox* languageCheckBox(int row) const;
    QLabel* languageStatusLabel(int row) const;
    plat::Spinner* languageSpinner(int row) const;
    void reloadLanguagesTable();

    // The help texts by tag (0 options, 1 languages, 2 preparation, 3 general).
    static QString helpText(int tag);

    // The message shown when OK is refused, empty when OK is enabled.
    QString okRefusal() const;

signals:
    // A preview image was shown.
    void previewUpdated();
    void baseImageChanged();

private:
    void buildControls();
    void localize();
    void readValues();
    void feedbackValues();
    void toggleRecognizeDisplayBox(int tag, bool on);
    void updateOkButton();
    // The resolution pop-up enabled while the pages to read hold one that is
    // no scan (it sets the resolution those are drawn at).
    void updateResolutionChoice();
    void setupBaseImage();
    void updatePreview();
    void showPreview(const QImage& image);
    void showPopover(plat::Popover* popover, QPushButton* button);
    void showHelp(int tag, QWidget* sender);
    void synchronizePreparationDefaultsToSettings();
    void synchronizeOptionsDefaultsToSettings();
    void synchronizeLanguagesDefaultsToSettings();
    void toggleLanguage(int row, bool on);
    void confirmDownloadEnded(const QString& code, int row, bool download);
    void languageDownloadEnded(const QString& code, bool success);
    void seedLanguageData();

    QPointer<PDFVarnelDocument> m_document;
    QPointer<VRL_OCRController> m_delegate;
    int m_defaultAffectedPagesType = 0;
    bool m_autoDeskew = false;
    float m_gammaValue = 1.0f;
    float m_contrastValue = 0.0f;
    qint32 m_backgroundThreshold = 128;
    unsigned m_targetDPIFactor = 1;
    QList<int> m_displayBoxes { 0 };
    QStringList m_activeLanguages;
    QStringList m_languagesBeingDownloaded;
    QVariantList m_catalogue;
    bool m_ended = false;

    // Preview: the base image and its generation (a newer page wins).
    QImage m_baseImage;
    quint64 m_baseGeneration = 0;
    QImage m_previewImage;
    unsigned m_spinnerRequestCount = 0;
    int m_previewRuns = 0;
    int m_baseImagesMade = 0;
    bool m_filterRunning = false;
    bool m_previewPending = false;
    QThreadPool m_workers;

    // Controls.
    QComboBox* m_actionType = nullptr;
    QComboBox* m_pageRange = nullptr;
    std::array<QCheckBox*, 5> m_boxChecks {};
    QCheckBox* m_allowCorrections = nullptr;
    QCheckBox* m_autoDeskewCheck = nullptr;
    QSlider* m_thresholdSlider = nullptr;
    QSlider* m_gammaSlider = nullptr;
    QSlider* m_contrastSlider = nullptr;
    QLabel* m_thresholdValue = nullptr;
    QLabel* m_gammaValueLabel = nullptr;
    QLabel* m_contrastValueLabel = nullptr;
    QComboBox* m_targetResolution = nullptr;
    QPushButton* m_preparationButton = nullptr;
    QPushButton* m_languagesButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    plat::Popover* m_preparationPopover = nullptr;
    plat::Popover* m_languagesPopover = nullptr;
    plat::Popover* m_optionsPopover = nullptr;
    plat::Popover* m_helpPopover = nullptr;
    QTextEdit* m_helpTextView = nullptr;
    QTableWidget* m_languagesTable = nullptr;
    VRL_OCRSetupPDFView* m_pdfView = nullptr;
    QScrollArea* m_previewScroll = nullptr;
    QLabel* m_imageView = nullptr;
    plat::Spinner* m_spinner = nullptr;
    QLabel* m_okRefusal = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QList<QPair<QWidget*, const char*>> m_texts;
};
