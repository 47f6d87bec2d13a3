// The canvas's text-mode state: the text selection being dragged and marked up, and the recognised text being
// edited.
#pragma once

struct VRL_TextModeState
{
};
