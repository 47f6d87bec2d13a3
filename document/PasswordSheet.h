// The sheet that asks for a PDF's password: a message, a secure password
// field, OK (return code 1) and Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QLabel;

class VRL_EnterPasswordSheet : public QDialog
{
    Q_OBJECT
public:
    explicit VRL_EnterPasswordSheet(const QString& message, QWidget* parent = nullptr);

    QLineEdit* passwordTextField() const { return m_password; }
    // The field's caption ("Enter Password:").
    QLabel* passwordLabel() const { return m_passwordLabel; }
    QString message() const;

    // Shows the sheet on the window of parent; onOK gets the password when
    // the sheet ends with OK, nothing runs on Cancel.
    static VRL_EnterPasswordSheet* begin(
        QWidget* parent, const QString& message, std::function<void(const QString& password)> onOK);
    static void beep();

private:
    QLabel* m_message = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordLabel = nullptr;
};
