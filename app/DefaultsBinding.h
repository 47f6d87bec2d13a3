// Ties controls to settings of the user defaults, in both directions: a
// control shows the setting's value when tied and whenever the setting
// changes, and a change the user makes is stored under the setting's key at
// once. The tie lives as long as the control.
#pragma once

#include <QString>

class QAbstractButton;
class QComboBox;

namespace plat {
class FormattedLineEdit;
class UserDefaults;
} // namespace plat

namespace VRL_DefaultsBinding {

// A check box; `inverted` stores the opposite of the checked state.
void bindCheckBox(QAbstractButton* box, const QString& key, bool inverted = false);
// A popup button: the index of the chosen item is the setting's integer.
void bindPopupIndex(QComboBox* popup, const QString& key);
// A formatted field holding a number (a value the formatter refuses never
// reaches the setting).
void bindNumber(plat::FormattedLineEdit* field, const QString& key);

} // namespace VRL_DefaultsBinding
