// The canvas's state for its object commands: clipboard, keys, context menus and drops.
#pragma once

#include <QPointF>
#include <Qt>

#include <optional>

struct VRL_ObjectCommandsState
{
    // Where the context menu was last opened (view).
    QPointF contextualClickPoint;
    // The modifiers of the key event being handled (none outside one).
    std::optional<Qt::KeyboardModifiers> keyModifiers;
};
