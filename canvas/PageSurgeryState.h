// The canvas's state for changing pages: crop-and-shift drags, the split divider and free rotation.
#pragma once

struct VRL_PageSurgeryState
{
};
