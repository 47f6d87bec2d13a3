// The sheet that collects the settings of the contents-page automations and
// starts one: outlines from contents pages, links over contents lines, or
// outlines from the links of contents pages. The user pages through the
// document in its page view and draws the source rectangles there, sets the
// page range, the indentation style, where lines carry their page numbers,
// the special terms and the options; OK checks the range and starts the job.
#pragma once

#include "outlines/ContentsOutlines.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class PDFVarnelDocument;
class VRL_TextAutomationsView;
class QCheckBox;
class QComboBox;
class QSlider;
class TQMetricsFormatter;
class TQMetricsTextField;
namespace plat {
class Stepper;
}
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class VRL_OutlineGenerationSheet : public QDialog
{
    Q_OBJECT
public:
    VRL_OutlineGenerationSheet(PDFVarnelDocument* document, int jobType, QWidget* parent = nullptr);

    int jobType() const { return m_job; }
    // Opens the sheet on the document's window; it deletes itself when it ends.
    void beginSheet();

    // The request the controls describe now.
    VRL_OutlineGenerationRequest request() const;
    // Why the range cannot be used (title and text of the alert); empty when it can.
    static QStringList rangeProblem(qint64 from, qint64 to, qint64 pageCount);
    // The summary of a term's options: "Options: 2, 3, 7" or "Options: None".
    static QString optionsSummary(const TQOutlineGenerationSpecialTerm& term);

    VRL_TextAutomationsView* view() const { return m_view; }
    QSpinBox* fromPageTextField() const { return m_from; }
    QSpinBox* toPageTextField() const { return m_to; }
    QComboBox* indentationStylePopupButton() const { return m_style; }
    QComboBox* pageIndexLocationPopupButton() const { return m_location; }
    QCheckBox* guessTargetPointCheckBox() const { return m_guess; }
    // Lengths in the preferred unit; their values are points.
    TQMetricsTextField* evenPageOffsetTextField() const { return m_offset; }
    TQMetricsTextField* linkHeightInsetTextField() const { return m_inset; }
    plat::Stepper* evenPageOffsetStepper() const { return m_offsetStepper; }
    // The index job's column detection.
    QPushButton* detectColumnsAndOffsetButton() const { return m_detect; }
    QSlider* interColumnGapSlider() const { return m_gap; }
    QTableWidget* specialTermsTableView() const { return m_table; }
    QCheckBox* linkIndexesOnlyCheckBox() const { return m_indexesOnly; }
    QLineEdit* specialTermsTextField() const { return m_skip; }
    QLabel* infoLabel() const { return m_info; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    const VRL_SpecialTerms& specialTerms() const { return m_terms; }

    // Toggles option 1..9 of the term in the row (the options menu's choice).
    void toggleOption(int row, int option);
    void addSpecialWord();
    void removeSpecialWord();

    // The job's end (tests): the number of outlines or links it made.
    std::function<void(int)> onJobDone;

private:
    // The steps of setting up: the page view and range, the settings, the
    // special terms and buttons, their places (by job), their connections,
    // and the page and rectangles kept from the last run.
    void makeRangeControls(const VRL_OutlineGenerationRequest& stored);
    void fillRange(int pages, const VRL_OutlineGenerationRequest& stored);
    void makeSettingControls(const VRL_OutlineGenerationRequest& stored);
    void makeTermControls(const VRL_OutlineGenerationRequest& stored);
    void layOut();
    void connectControls();
    void showStoredArea(const VRL_OutlineGenerationRequest& stored);
    bool isIndexSheet() const;

    void endSession(int code);
    void panelDidEnd(int code);
    void reloadTerms();
    void showOptionsMenu(int row);
    void setEvenPageOffset(double points);
    void defaultUnitsChanged();

    QPointer<PDFVarnelDocument> m_document;
    int m_job;
    VRL_SpecialTerms m_terms;
    VRL_TextAutomationsView* m_view;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QSpinBox* m_current;
    std::shared_ptr<TQMetricsFormatter> m_metricsFormatter;
    TQMetricsTextField* m_offset;
    TQMetricsTextField* m_inset;
    plat::Stepper* m_offsetStepper;
    plat::Stepper* m_insetStepper;
    QPushButton* m_detect;
    QSlider* m_gap;
    QLabel* m_info;
    QComboBox* m_style;
    QComboBox* m_location;
    QCheckBox* m_guess;
    QCheckBox* m_indexesOnly;
    QLineEdit* m_skip;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_reloading = false;
};
