// One step of undo history: the calls that reverse it, in the order they were
// registered (they run in reverse), and the name shown in the Undo menu item.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace plat {

struct UndoAction
{
    const void* target = nullptr; // identity for removeAllActionsWithTarget
    std::function<void()> call;
};

struct UndoGroup
{
    std::vector<UndoAction> actions;
    QString actionName;

    bool isEmpty() const { return actions.empty(); }
};

} // namespace plat
