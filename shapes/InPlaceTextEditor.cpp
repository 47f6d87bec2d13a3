/*
 * Holds, without owning it, the single provider pointer for in-place editors, null until one is
 * installed.
 */
#include "shapes/InPlaceTextEditor.h"

namespace {

VRL_InPlaceTextEditorProvider* s_provider = nullptr;

} // namespace

VRL_InPlaceTextEditorProvider* VRL_InPlaceTextEditorProvider::installed()
{
    return s_provider;
}

void VRL_InPlaceTextEditorProvider::install(VRL_InPlaceTextEditorProvider* provider)
{
    s_provider = provider;
}
