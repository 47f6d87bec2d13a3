// VRL_AboutWindowController: the About window, with tabs About, Changes,
// Credits and EULA over a list of cards, each card one piece of formatted text
// read from the rich-text resources ("About", "PublicChanges", "Attributions",
// "EULA"). The changes and credits are cut into pieces at lines of ten equals
// signs. Every use of the About command opens another window, which deletes
// itself when closed.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QListWidget;
class QTabBar;
#include <QTextDocument>

namespace VRL_AboutTexts {

// The tabs, in the order the window shows them.
enum class Tab { About = 0, Changes = 1, Credits = 2, EULA = 3 };

// "%1 (%2)" with the short version and the build version.
QString versionText(const QString& shortVersion, const QString& buildVersion);

// A resource read as formatted text ("About" -> About.rtf among the
// resources); an empty document when it cannot be read.
std::unique_ptr<QTextDocument> resourceText(const QString& name);

// The formatted pieces of a text cut at "==========" lines; pieces that hold
// nothing but blanks are dropped.
std::vector<std::unique_ptr<QTextDocument>> pieces(const QTextDocument& text);

// Replaces every occurrence of `from` (any case) with `to`, keeping formats.
void replaceAll(QTextDocument& text, const QString& from, const QString& to);

// The rows of a tab, with the about text's "<version>" filled in and the
// credits' "PDF Varnel uses" localised.
std::vector<std::unique_ptr<QTextDocument>> rows(Tab tab, const QString& version);

// The height of a row: 90 for the first row of the credits; otherwise the
// text's height at the table width less 80, plus 56.
int rowHeight(Tab tab, int row, const QTextDocument* text, int tableWidth);

} // namespace VRL_AboutTexts

class VRL_AboutWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit VRL_AboutWindowController(QWidget* parent = nullptr);

    VRL_AboutTexts::Tab selectedTabType() const { return m_tab; }
    void selectTab(VRL_AboutTexts::Tab tab);
    int rowCount() const;
    // Opens a new window and shows it (the application's About command).
    static VRL_AboutWindowController* showNew();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void localize();
    void reload();
    void measureRows();

    QTabBar* m_tabs;
    QListWidget* m_table;
    VRL_AboutTexts::Tab m_tab = VRL_AboutTexts::Tab::About;
    std::vector<std::unique_ptr<QTextDocument>> m_rows;
};
