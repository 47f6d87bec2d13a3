// A search field: a line edit with a search icon that opens a menu of recent
// searches, and a clear button. Pressing Return sends the search and records
// it among the recent searches.
//
// The menu comes from a template whose items carry tags (MenuItemState::tag):
// RecentsTitle items (and separators) show only when there are recent
// searches, the Recents item stands for the list of recent searches,
// ClearRecents shows only with recent searches and clears them, and
// NoRecents shows only when there are none. Other items are shown as they are.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QMenu;
class QTimer;

namespace plat {

class SearchField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int RecentsTitleTag = 1000;
    static constexpr int RecentsTag = 1001;
    static constexpr int ClearRecentsTag = 1002;
    static constexpr int NoRecentsTag = 1003;

    explicit SearchField(QWidget* parent = nullptr);
    ~SearchField() override;

    QStringList recentSearches() const { return m_recents; }
    void setRecentSearches(const QStringList& searches);
    void clearRecentSearches();
    // Most recent searches kept (10 by default; 0 keeps none).
    void setMaximumRecents(int maximum);
    int maximumRecents() const { return m_maxRecents; }

    // The template is not owned; its items are shown in the menu as built.
    void setSearchMenuTemplate(QMenu* menuTemplate);
    QMenu* searchMenuTemplate() const { return m_template; }
    // The menu as it would show now (rebuilt from the template).
    QMenu* searchMenu();
    void popUpSearchMenu();

    // When set, the search is sent only on Return; otherwise also while
    // typing, after a short pause (at once with sendsSearchStringImmediately).
    void setSendsWholeSearchString(bool whole) { m_whole = whole; }
    bool sendsWholeSearchString() const { return m_whole; }
    void setSendsSearchStringImmediately(bool immediately) { m_immediately = immediately; }
    bool sendsSearchStringImmediately() const { return m_immediately; }

signals:
    // The search to run (empty when the field was cleared).
    void searchRequested(const QString& text);
    void recentSearchesChanged(const QStringList& searches);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addRecent(const QString& text);
    void sendSearch();
    void rebuildMenu();

    QStringList m_recents;
    int m_maxRecents = 10;
    QPointer<QMenu> m_template;
    QMenu* m_menu = nullptr;
    QAction* m_searchAction = nullptr;
    QTimer* m_typingTimer = nullptr;
    bool m_whole = false;
    bool m_immediately = false;
};

} // namespace plat
