// The options accessory of the Save As panel: the owner and user passwords,
// "Require password to open document", the copy and print permissions, and
// the filter pop-up (document/FilterPopUp.h).
#pragma once

#include "document/FilterPopUp.h"
#include "document/SaveOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

class VRL_SaveOptionsAccessory : public QWidget
{
    Q_OBJECT
public:
    explicit VRL_SaveOptionsAccessory(const VRL_SaveOptions& options, QWidget* parent = nullptr);

    // The options as the controls show them (chosen set).
    VRL_SaveOptions options() const;

    QLineEdit* ownerPasswordField() const { return m_owner; }
    QLineEdit* userPasswordField() const { return m_user; }
    QCheckBox* requirePasswordCheckBox() const { return m_require; }
    QCheckBox* allowPrintingCheckBox() const { return m_printing; }
    QCheckBox* allowCopyingCheckBox() const { return m_copying; }
    VRL_FilterPopUp* filterPopUp() const { return m_filters; }

private:
    VRL_SaveOptions m_initial;
    QLineEdit* m_owner = nullptr;
    QLineEdit* m_user = nullptr;
    QCheckBox* m_require = nullptr;
    QCheckBox* m_printing = nullptr;
    QCheckBox* m_copying = nullptr;
    VRL_FilterPopUp* m_filters = nullptr;
};
