/*
 * Lays out a message, a captioned password field and two buttons, and turns the button pressed
 * into a sheet return code. begin() creates the dialog, hands it to plat::Sheet with a completion
 * callback, and returns the pointer so that the caller can reach the field. The typed text gets to
 * the caller through onOK, read from the field when the sheet ends.
 */
#include "document/PasswordSheet.h"

#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Sheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

VRL_EnterPasswordSheet::VRL_EnterPasswordSheet(const QString& message, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VRL_EnterPasswordSheetController"));
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(message, this);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordTextField"));
    m_password->setEchoMode(QLineEdit::Password);
    // The field's caption, beside it.
    auto* field = new QHBoxLayout;
    m_passwordLabel = new QLabel(plat::tr(plat::kDefaultStringsTable, "Enter Password:"), this);
    m_passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_passwordLabel->setBuddy(m_password);
    field->addWidget(m_passwordLabel);
    field->addWidget(m_password, 1);
    layout->addLayout(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(plat::tr(plat::kDefaultStringsTable, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(plat::tr(plat::kDefaultStringsTable, "Cancel"));
    // The codes are those of plat::Sheet instead of QDialog's own accept() and reject(), because
    // the callback in begin() compares with plat::Sheet::OK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::Sheet::OK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::Sheet::Cancel); });
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString VRL_EnterPasswordSheet::message() const
{
    return m_message->text();
}

VRL_EnterPasswordSheet* VRL_EnterPasswordSheet::begin(
    QWidget* parent, const QString& message, std::function<void(const QString&)> onOK)
{
    auto* sheet = new VRL_EnterPasswordSheet(message);
    // The callback reads the password straight from the sheet, so the sheet must still exist when
    // it runs. An empty onOK is allowed and skipped.
    plat::Sheet::begin(sheet, parent, [sheet, onOK](int code) {
        if (code == plat::Sheet::OK && onOK)
            onOK(sheet->passwordTextField()->text());
    });
    return sheet;
}

void VRL_EnterPasswordSheet::beep()
{
    plat::Beep::play();
}
