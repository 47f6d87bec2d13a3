// The options accessory of the Save As panel: the owner and user passwords,
// "Require password to open document", the copy and print permissions, and
// the filter pop-up over the filter files of the system's and the user's
// filter folders.
//
// Filter files: a filter is a file named *.qfilter in the user's
// "PDF Varnel/Filters" folder (in the application data folder) or in the
// system folder (/usr/share/pdf-varnel/filters); its first line holds its
// title (the file name without extension when that line is empty).
#pragma once

#include "document/SaveOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// One item of the filter pop-up: a filter (path set), a group heading or
// "None"/"Add Filters…" (no path).
struct VRL_FilterMenuItem
{
    QString title;
    QString path;
    bool enabled = true;
};

// "None", a heading and the filters of each folder that has any, then
// "Add Filters…".
QList<VRL_FilterMenuItem> VRL_filterMenuItems(const QString& systemFolder, const QString& userFolder);
QString VRL_systemFilterFolder();
QString VRL_userFilterFolder();
// The filter file chosen by item index: only items strictly between the
// first and the last, and only those with a path.
QString VRL_filterPathForIndex(const QList<VRL_FilterMenuItem>& items, int index);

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
    QComboBox* filterPopUp() const { return m_filters; }
    // Fills the pop-up again from the filter folders.
    void prepareFiltersPopUp();

private:
    VRL_SaveOptions m_initial;
    QList<VRL_FilterMenuItem> m_items;
    QLineEdit* m_owner = nullptr;
    QLineEdit* m_user = nullptr;
    QCheckBox* m_require = nullptr;
    QCheckBox* m_printing = nullptr;
    QCheckBox* m_copying = nullptr;
    QComboBox* m_filters = nullptr;
};
