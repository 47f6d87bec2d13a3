// The options tab the document adds to the print dialog: rotate each page
// automatically, the page scaling mode and "Print Annotations Only".
//
// Rotation and scaling live in the print settings' dictionary
// ("PDFPrintAutoRotate", "PDFPrintScalingMode") and, when the user changes
// them, in the document for its next print; printing annotations only is the
// document's switch for the one print under way.
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class PDFVarnelDocument;
class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace plat {
class PrintInfo;
}

class TQPrintAccessoryViewController : public QWidget
{
    Q_OBJECT
public:
    explicit TQPrintAccessoryViewController(QWidget* parent = nullptr);

    // The print settings shown (the dialog's); not owned.
    void setRepresentedObject(plat::PrintInfo* info);
    plat::PrintInfo* representedObject() const { return m_info; }
    void setVarnelDocument(PDFVarnelDocument* document);
    PDFVarnelDocument* varnelDocument() const { return m_document; }

    bool autoRotate() const;
    void setAutoRotate(bool on);
    int printScalingMode() const;
    void setPrintScalingMode(int mode);
    bool renderAnnotationsOnly() const;
    void setRenderAnnotationsOnly(bool on);

    // Name and description of each choice, for the dialog's summary.
    QList<QPair<QString, QString>> localizedSummaryItems() const;

    QCheckBox* autoRotateCheckBox() const { return m_autoRotate; }
    QRadioButton* scalingModeRadioButton(int mode) const;
    QCheckBox* renderAnnotationsOnlyCheckBox() const { return m_annotationsOnly; }

    void localize();

signals:
    void localizedSummaryItemsChanged();

public slots:
    // The user's choices: each goes into the document too.
    void printAutoRotateButtonAction();
    void printScalingModeMatrixAction();
    void printRenderAnnotationsOnlyButtonAction();

protected:
    // The tab forgets the document when it is hidden (the dialog closed).
    void hideEvent(QHideEvent* event) override;

private:
    void showValues();

    plat::PrintInfo* m_info = nullptr;
    QPointer<PDFVarnelDocument> m_document;
    QCheckBox* m_autoRotate = nullptr;
    QButtonGroup* m_scaling = nullptr;
    QList<QRadioButton*> m_scalingButtons;
    QCheckBox* m_annotationsOnly = nullptr;
    QWidget* m_summary = nullptr;
};
