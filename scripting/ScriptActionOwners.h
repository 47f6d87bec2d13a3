// Who holds an action or a destination a script has: the annotation whose
// mouse-up action it is, or the outline item whose action it is. Actions are
// compared by identity (the PDF layer hands out the very object a holder
// keeps), over every open document, so a script's action is found wherever
// its holder went since the script reached it. Destinations are values kept
// by a holder (a go-to action or an outline item): a destination is found
// through its holder.
#pragma once

#include <memory>

class PDFVarnelDocument;
class VRL_ScriptEngine;
namespace plat {
class PDFAction;
class PDFAnnotation;
class PDFOutline;
} // namespace plat

struct VRL_ActionOwner
{
    PDFVarnelDocument* document = nullptr;
    // One of the two: the annotation or the outline item.
    std::shared_ptr<plat::PDFAnnotation> annotation;
    std::shared_ptr<plat::PDFOutline> outline;
    explicit operator bool() const { return document && (annotation || outline); }
};

// Open documents in the engine's order; in each, the annotations of its
// pages in order first, then its outline items depth-first (an item before
// its children). The first owner found wins; nothing is cached.
VRL_ActionOwner VRL_findActionOwner(const VRL_ScriptEngine& engine, const plat::PDFAction& action);
// The open document whose outline holds the item (the item as owner).
VRL_ActionOwner VRL_findOutlineItem(const VRL_ScriptEngine& engine, const plat::PDFOutline& item);
