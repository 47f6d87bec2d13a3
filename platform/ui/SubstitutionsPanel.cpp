/*
 * Shows the typing settings as check boxes and the replacements as a table of two columns, and
 * writes changes straight back. readSettings copies from TextEditingServices into the controls,
 * whose signals write back through setOn and storeReplacements, and a changed default leads to
 * readSettings again. m_reading is set while the controls are filled or the table is stored, so
 * that the two directions do not feed each other.
 */
#include "platform/ui/SubstitutionsPanel.h"

#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/TextEditingServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plat {

namespace {

using Setting = TextEditingServices::Setting;

// The order matters beyond the look of the panel: readSettings pairs check box i with entry i of
// this table.
const std::pair<const char*, Setting> kSwitches[] = {
    { "Smart Copy/Paste", Setting::SmartInsertDelete },
    { "Smart Quotes", Setting::QuoteSubstitution },
    { "Smart Dashes", Setting::DashSubstitution },
    { "Smart Links", Setting::LinkDetection },
    { "Text Replacement", Setting::TextReplacement },
    { "Correct Spelling Automatically", Setting::AutomaticSpellingCorrection },
};

} // namespace

SubstitutionsPanel& SubstitutionsPanel::shared()
{
    // Created at first use and not deleted, so no widget destructor runs during static
    // destruction, when the application object may be gone.
    static SubstitutionsPanel* panel = new SubstitutionsPanel;
    return *panel;
}

SubstitutionsPanel::SubstitutionsPanel()
{
    setWindowTitle(plat::tr(kDefaultStringsTable, "Substitutions"));
    setFloatingPanel(true);
    setHidesOnDeactivate(true);
    auto* layout = new QVBoxLayout(this);
    for (const auto& [title, setting] : kSwitches) {
        auto* box = new QCheckBox(plat::tr("MainMenu", title), this);
        connect(box, &QCheckBox::toggled, this, [this, s = setting](bool on) {
            if (!m_reading)
                TextEditingServices::setOn(s, on);
        });
        layout->addWidget(box);
        m_switches.append(box);
    }
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels(
        { plat::tr(kDefaultStringsTable, "Replace"), plat::tr(kDefaultStringsTable, "With") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"), this);
    auto* remove = new QPushButton(QStringLiteral("−"), this);
    add->setObjectName(QStringLiteral("addReplacement"));
    remove->setObjectName(QStringLiteral("removeReplacement"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setCurrentCell(row, 0);
        m_table->editItem(m_table->item(row, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0) {
            m_table->removeRow(m_table->currentRow());
            // Removing a row does not emit itemChanged, so the shorter list has to be stored here.
            storeReplacements();
        }
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_reading)
            storeReplacements();
    });
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this] { readSettings(); });
    readSettings();
    resize(320, 380);
}

void SubstitutionsPanel::readSettings()
{
    if (m_reading)
        return;
    // setChecked and setItem emit the same signals as the user's changes. Without the flag, a
    // half-filled table would be stored over the full list.
    m_reading = true;
    for (int i = 0; i < m_switches.size(); ++i)
        m_switches[i]->setChecked(TextEditingServices::isOn(kSwitches[i].second));
    const auto replacements = TextEditingServices::replacements();
    m_table->setRowCount(int(replacements.size()));
    for (int row = 0; row < replacements.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(replacements[row].first));
        m_table->setItem(row, 1, new QTableWidgetItem(replacements[row].second));
    }
    m_reading = false;
}

void SubstitutionsPanel::storeReplacements()
{
    QList<QPair<QString, QString>> list;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* from = m_table->item(row, 0);
        const QTableWidgetItem* to = m_table->item(row, 1);
        // Rows without a short cut are left out of the store but stay in the table. The short cut
        // is trimmed, the text is not, and a missing second cell counts as empty text.
        if (from && !from->text().trimmed().isEmpty())
            list.append({ from->text().trimmed(), to ? to->text() : QString() });
    }
    // Makes readSettings return at once if the write announces a change. Otherwise the table would
    // be rebuilt and a row still being filled in would vanish.
    m_reading = true;
    TextEditingServices::setReplacements(list);
    m_reading = false;
}

} // namespace plat
