// The sheet that starts the links by formula: the pages, the formula, which
// group holds the location on the target page, the link extent and, for web
// addresses, the address pattern. OK refuses a formula that cannot run and
// a page list that names no page of the document, and starts the job.
#pragma once

#include "outlines/AutoLinks.h"

#include <QDialog>
#include <QPointer>

class PDFVarnelDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class VRL_AutoLinkSheet : public QDialog
{
    Q_OBJECT
public:
    VRL_AutoLinkSheet(PDFVarnelDocument* document, bool toPattern, QWidget* parent = nullptr);

    void beginSheet();
    VRL_AutoLinkRequest request() const;
    // Why the request cannot run on a document of pageCount pages; empty when it can.
    static QString problemWith(const VRL_AutoLinkRequest& request, qint64 pageCount);

    QLineEdit* pageRangesTokenField() const { return m_pages; }
    QLineEdit* formulationStringTextField() const { return m_formula; }
    QLineEdit* patternTextField() const { return m_pattern; }
    QComboBox* captureOrderPopupButton() const { return m_order; }
    QCheckBox* linkWholeMatchCheckBox() const { return m_whole; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* okButton() const { return m_ok; }

    // Puts the group "(\w+)" in place of the formula field's selection.
    void insertLabelIdentifier();
    // The menu is enabled only for a formula of exactly two groups.
    void refreshCaptureOrderPopupButton();

    // The job's end (tests): ranges linked, or -1.
    std::function<void(int)> onJobDone;

private:
    void endSheet(int code);
    void panelDidEnd(int code);

    QPointer<PDFVarnelDocument> m_document;
    bool m_toPattern;
    QLineEdit* m_pages;
    QLineEdit* m_formula;
    QLineEdit* m_pattern = nullptr;
    QComboBox* m_order;
    QCheckBox* m_whole;
    QLabel* m_problem;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
