/*
 * Keeps the single process-wide presenter pointer in a function-local static; a presenter being
 * destroyed clears it only while it is still the installed one.
 */
#include "canvas/CanvasInspectors.h"

namespace {

VRL_CanvasInspectors*& installedInspectors()
{
    static VRL_CanvasInspectors* inspectors = nullptr;
    return inspectors;
}

} // namespace

VRL_CanvasInspectors::~VRL_CanvasInspectors()
{
    if (installedInspectors() == this)
        installedInspectors() = nullptr;
}

VRL_CanvasInspectors* VRL_CanvasInspectors::shared()
{
    return installedInspectors();
}

void VRL_CanvasInspectors::install(VRL_CanvasInspectors* inspectors)
{
    installedInspectors() = inspectors;
}
