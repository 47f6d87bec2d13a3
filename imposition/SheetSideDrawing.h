// Drawing a sheet side onto a page canvas (the imposition previews): each
// slot's page clipped to its slot, scaled, aligned, turned and shifted by
// creep, then the marks and bars, the page numbers and slug lines; the whole
// side moved by the owner's print offset. Nothing of the sheet side changes while it draws.
#pragma once

class VRL_SheetSide;

namespace plat {
class PageCanvas;
}

namespace SheetSideDrawing {

void draw(plat::PageCanvas& canvas, const VRL_SheetSide& side);

} // namespace SheetSideDrawing
