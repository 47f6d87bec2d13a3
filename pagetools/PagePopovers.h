// The three small popovers of the page list: relabelling the selected pages
// with a running numeral between a prefix and a suffix, giving them a new
// source name, and selecting every n-th page. Each is made fresh at every
// opening, acts on the page list controller and asks to be closed by its
// action or Cancel button (Escape closes the popover itself).
#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VRL_PageListController;

class VRL_PagePopover : public QWidget
{
    Q_OBJECT
public:
    explicit VRL_PagePopover(VRL_PageListController* controller, QWidget* parent = nullptr);

signals:
    // The popover is done (its action ran, or it was cancelled).
    void closeRequested();

protected:
    QPointer<VRL_PageListController> m_controller;
};

class VRL_RelabelViewController : public VRL_PagePopover
{
    Q_OBJECT
public:
    explicit VRL_RelabelViewController(VRL_PageListController* controller, QWidget* parent = nullptr);

    QLineEdit* startField() const { return m_start; }
    QLineEdit* prefixField() const { return m_prefix; }
    QLineEdit* suffixField() const { return m_suffix; }
    QComboBox* numeralStylePopupButton() const { return m_style; }
    int oldNumeralStyle() const { return m_oldNumeralStyle; }

    // Relabels with the fields as they stand (no numerals when the start
    // field is empty), then closes.
    void performRelabelAction();
    // Rewrites the start field in the new style; a numeral that is not
    // valid in the old style is left as it is (with a beep).
    void numeralStyleChanged(int style);

private:
    void localize();

    QLabel* m_startLabel;
    QLabel* m_prefixLabel;
    QLabel* m_suffixLabel;
    QLabel* m_styleLabel;
    QLineEdit* m_start;
    QLineEdit* m_prefix;
    QLineEdit* m_suffix;
    QComboBox* m_style;
    QPushButton* m_relabel;
    QPushButton* m_cancel;
    int m_oldNumeralStyle = 0;
};

class VRL_RenameSourceNameViewController : public VRL_PagePopover
{
    Q_OBJECT
public:
    explicit VRL_RenameSourceNameViewController(
        VRL_PageListController* controller, QWidget* parent = nullptr);
    QLineEdit* sourceNameTextField() const { return m_name; }
    void performRenameAction();

private:
    QLineEdit* m_name;
};

class VRLSelectEveryNthPageViewController : public VRL_PagePopover
{
    Q_OBJECT
public:
    explicit VRLSelectEveryNthPageViewController(
        VRL_PageListController* controller, QWidget* parent = nullptr);
    QLineEdit* textField() const { return m_field; }
    // Every N-th page of the domain, N from the field (0 without a number).
    void performSelection();

private:
    QLineEdit* m_field;
};
