// The canvas's annotation-mode state: the press, the drag it armed and the object being created.
#pragma once

struct VRL_AnnotationModeState
{
};
