// VRL_ResizePagesDialogWindowController: the sheet shown before the page-size
// menu resizes every page. The resize cannot be undone (the document is
// rewritten and read back, which clears the undo history), so the sheet
// says so and lets the user choose whether the page content is scaled.
// "Do not show again" turns it off through the user default
// "VRL_ShowStandardPageResizingAlertSheet"; the document then resizes at once.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;

class VRL_ResizePagesDialogWindowController : public QDialog
{
    Q_OBJECT
public:
    // paperCode: the tag of the chosen menu item; wantsScaling: pre-selected
    // (the Alt key was held).
    VRL_ResizePagesDialogWindowController(
        PDFVarnelDocument* document, int paperCode, bool wantsScaling, QWidget* parent = nullptr);

    // Begins the sheet on the document's window; the controller deletes
    // itself once the sheet has ended.
    void show();

    PDFVarnelDocument* document() const { return m_document; }
    int sheetSize() const { return m_sheetSize; }
    bool wantsScaling() const { return m_wantsScaling; }
    void toggleScaling(bool on) { m_wantsScaling = on; }

    QLabel* iconView() const { return m_iconView; }
    QLabel* infoMessageLabel() const { return m_infoMessageLabel; }
    QCheckBox* resizePageContentCheckBox() const { return m_resizePageContent; }
    QCheckBox* doNotShowAgainCheckBox() const { return m_doNotShowAgain; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* resizeButton() const { return m_resizeButton; }

    // The presenter the document calls from its page-size menu.
    static void install();
    static void uninstall();

private:
    void localize();
    void panelDidEnd(int returnCode);

    QPointer<PDFVarnelDocument> m_document;
    int m_sheetSize = 0;
    bool m_wantsScaling = false;
    QLabel* m_iconView;
    QLabel* m_infoMessageLabel;
    QCheckBox* m_resizePageContent;
    QCheckBox* m_doNotShowAgain;
    QPushButton* m_cancelButton;
    QPushButton* m_resizeButton;
};
