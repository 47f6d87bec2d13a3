/*
 * Runs a search box that reports what to search for through searchRequested and keeps a list of
 * recent searches. Typing restarts a single-shot timer or reports at once, while Return goes
 * through sendSearch, which also records the text. Each change to the list passes through
 * setRecentSearches, so its cleaning and its change signal live in one place. The popup menu is
 * thrown away and rebuilt from m_recents and the optional template each time it is asked for, so
 * nothing has to keep it in step with the list.
 */
#include "platform/ui/SearchField.h"

#include "platform/ui/KitStyle.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>

namespace plat {

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    m_menu = new QMenu(this);
    // A drawn magnifier: no image file is read while the window is built.
    m_searchAction = addAction(KitStyle::drawnIcon(KitStyle::Glyph::Magnifier), QLineEdit::LeadingPosition);
    m_searchAction->setObjectName(QStringLiteral("plat_searchMenuButton"));
    connect(m_searchAction, &QAction::triggered, this, &SearchField::popUpSearchMenu);

    m_typingTimer = new QTimer(this);
    m_typingTimer->setSingleShot(true);
    // Each edit restarts these 300 ms, so typing three letters 100 ms apart gives one request, 300
    // ms after the last letter.
    m_typingTimer->setInterval(300);
    connect(m_typingTimer, &QTimer::timeout, this, [this] { emit searchRequested(text()); });

    // textEdited fires for the user's edits but not for setText, so filling the field from code or
    // from a recent search does not start the timer.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
        if (m_whole)
            return;
        if (m_immediately)
            emit searchRequested(text());
        else
            m_typingTimer->start();
    });
    // The clear button empties the field without a key press: report it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.isEmpty() && !hasFocus()) {
            // A pending pause is dropped, otherwise the timer would request the same empty search
            // again.
            m_typingTimer->stop();
            emit searchRequested(QString());
        }
    });
}

SearchField::~SearchField() = default;

// Keeps the first of any duplicates, drops empty strings and cuts from the end, so the list must
// come newest first. With a maximum of 2, "a", "", "b", "a", "c" is cleaned to "a", "b", "c" and
// then cut to "a", "b". The signal is sent only when the cleaned list differs from the current
// one.
void SearchField::setRecentSearches(const QStringList& searches)
{
    QStringList cleaned;
    for (const QString& s : searches) {
        if (!s.isEmpty() && !cleaned.contains(s))
            cleaned.append(s);
    }
    while (cleaned.size() > m_maxRecents)
        cleaned.removeLast();
    if (cleaned == m_recents)
        return;
    m_recents = cleaned;
    emit recentSearchesChanged(m_recents);
}

void SearchField::clearRecentSearches()
{
    setRecentSearches({});
}

void SearchField::setMaximumRecents(int maximum)
{
    m_maxRecents = qMax(0, maximum);
    // Passing the current list through the setter again trims it to the new maximum and announces
    // the change if anything was cut.
    setRecentSearches(m_recents);
}

void SearchField::addRecent(const QString& text)
{
    if (text.isEmpty())
        return;
    QStringList next = m_recents;
    // Removing the text before prepending it moves a repeated search to the front.
    next.removeAll(text);
    next.prepend(text);
    setRecentSearches(next);
}

// Stops the timer first so that a pause still running does not request the same text again. An
// empty field is still reported, but addRecent leaves it out of the list.
void SearchField::sendSearch()
{
    m_typingTimer->stop();
    addRecent(text());
    emit searchRequested(text());
}

void SearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        sendSearch();
        event->accept();
        return;
    }
    // Escape is taken only while there is text to clear; in an empty field it goes to QLineEdit.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        m_typingTimer->stop();
        emit searchRequested(QString());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::setSearchMenuTemplate(QMenu* menuTemplate)
{
    m_template = menuTemplate;
}

// Fills m_menu for the current list. Clearing the recent searches from the menu does not rebuild
// it, so the triggered action is not deleted while its own signal is running.
void SearchField::rebuildMenu()
{
    m_menu->clear(); // deletes the items it made, leaves the template's
    const bool haveRecents = !m_recents.isEmpty();
    if (!m_template) {
        // Without a template: the recent searches and Clear.
        for (const QString& r : m_recents) {
            QAction* a = m_menu->addAction(r);
            // The text is captured by value because m_recents may have changed by the time the
            // item is chosen.
            connect(a, &QAction::triggered, this, [this, r] {
                setText(r);
                sendSearch();
            });
        }
        if (haveRecents) {
            m_menu->addSeparator();
            QAction* clearAction = m_menu->addAction(tr("Clear Recent Searches"));
            connect(clearAction, &QAction::triggered, this, &SearchField::clearRecentSearches);
        }
        return;
    }
    for (QAction* item : m_template->actions()) {
        const int tag = MenuItemState::tag(item);
        switch (tag) {
        case RecentsTitleTag:
            if (haveRecents) {
                if (item->isSeparator()) {
                    m_menu->addSeparator();
                } else {
                    QAction* title = m_menu->addAction(item->text());
                    title->setEnabled(false);
                }
            }
            break;
        case RecentsTag:
            for (const QString& r : m_recents) {
                QAction* a = m_menu->addAction(r);
                connect(a, &QAction::triggered, this, [this, r] {
                    setText(r);
                    sendSearch();
                });
            }
            break;
        case ClearRecentsTag:
            if (haveRecents) {
                QAction* a = m_menu->addAction(item->text());
                connect(a, &QAction::triggered, this, &SearchField::clearRecentSearches);
            }
            break;
        case NoRecentsTag:
            if (!haveRecents) {
                QAction* a = m_menu->addAction(item->text());
                a->setEnabled(false);
            }
            break;
        default:
            // The template's own items keep their connections and state.
            m_menu->addAction(item);
            break;
        }
    }
}

QMenu* SearchField::searchMenu()
{
    rebuildMenu();
    return m_menu;
}

void SearchField::popUpSearchMenu()
{
    // The rebuild comes first so that the template's own actions are already in m_menu when
    // aboutToShow lets its listeners change them.
    rebuildMenu();
    if (m_template)
        emit m_template->aboutToShow(); // lets validation update the template's own items
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace plat
