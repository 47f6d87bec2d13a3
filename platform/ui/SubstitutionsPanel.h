// The substitutions panel (Edit › Substitutions › Show Substitutions): the
// switches of what text views change while the user types, and the table of
// text replacements (short cut → text). Changes are kept in the user's
// defaults at once. One panel for the program.
#pragma once

#include "platform/ui/Panel.h"

#include <QList>

class QCheckBox;
class QTableWidget;

namespace plat {

class SubstitutionsPanel : public Panel
{
    Q_OBJECT
public:
    static SubstitutionsPanel& shared();

    // The switches, in the menu's order: Smart Copy/Paste, Smart Quotes,
    // Smart Dashes, Smart Links, Text Replacement, Correct Spelling
    // Automatically.
    const QList<QCheckBox*>& switches() const { return m_switches; }
    QTableWidget* replacementTable() const { return m_table; }

private:
    SubstitutionsPanel();
    void readSettings();
    void storeReplacements();

    QList<QCheckBox*> m_switches;
    QTableWidget* m_table;
    bool m_reading = false;
};

} // namespace plat
