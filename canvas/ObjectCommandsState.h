// The canvas's state for its object commands: clipboard, keys, context menus and drops.
#pragma once

struct VRL_ObjectCommandsState
{
};
