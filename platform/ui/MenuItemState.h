// What the kit keeps on a QAction beyond Qt's own fields: the command it sends,
// its tag, the English title it was built from, and a three-way check state.
// QAction has no mixed state; a mixed item is shown unchecked with a dash icon.
#pragma once

#include <QString>
#include <Qt>

class QAction;
class QIcon;

namespace plat {

class MenuItemState
{
public:
    static void setCommand(QAction* action, const QString& command);
    static QString command(const QAction* action);
    static void setTag(QAction* action, int tag);
    static int tag(const QAction* action);
    static void setEnglishTitle(QAction* action, const QString& title);
    static QString englishTitle(const QAction* action);

    static void setCheckState(QAction* action, Qt::CheckState state);
    static Qt::CheckState checkState(const QAction* action);

    // The dash shown for the mixed state.
    static QIcon mixedIcon();
};

} // namespace plat
