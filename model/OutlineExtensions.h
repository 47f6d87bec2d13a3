// What the outline list, the page and outline commands and scripting need of
// outline items beyond the PDF layer's tree: children as a list, bulk
// insertion and removal, undoable action and destination, reading-order
// navigation, nesting depth, the items that lead to a page, and the item's
// position for its scripting specifier.
#pragma once

#include "platform/pdf/PDFOutline.h"

#include <memory>
#include <optional>
#include <vector>

namespace plat {
class UndoManager;
}

using VRL_OutlinePtr = std::shared_ptr<plat::PDFOutline>;

// The children in order (a snapshot).
std::vector<VRL_OutlinePtr> outlineChildren(const plat::PDFOutline& outline);
// Inserts the outlines as children in their order, the first at index.
void insertChildren(plat::PDFOutline& outline, const std::vector<VRL_OutlinePtr>& children, qint64 index);
// Each outline leaves its own parent, whatever that parent is.
void removeChildren(plat::PDFOutline& outline, const std::vector<VRL_OutlinePtr>& children);

// The undo manager of the document the outline's tree belongs to, or null.
plat::UndoManager* outlineUndoManager(const plat::PDFOutline& outline);
// Register the former value with that manager (the same setter), set the new
// one, and mark the document as changed. No undo action name, no notification.
void undoableSetAction(plat::PDFOutline& outline, const std::shared_ptr<plat::PDFAction>& action);
void undoableSetDestination(plat::PDFOutline& outline, const plat::PDFDestination& destination);

// Reading order: an item before its children.
VRL_OutlinePtr nextOutline(const plat::PDFOutline& outline);
VRL_OutlinePtr previousOutline(const plat::PDFOutline& outline);
VRL_OutlinePtr lastDescendant(const plat::PDFOutline& outline);
// -1 for the root, 0 for its children, one more per level below.
qint64 outlineLevel(const plat::PDFOutline& outline);
// The index of the destination's page in the outline's document, or
// plat::PDFNotFound.
qint64 indexOfDestinationPage(const plat::PDFOutline& outline);
// Appends, in reading order, this outline (when it leads to the page) and
// every descendant that does.
void collectOutlinesDestinedToPage(
    const plat::PDFOutline& outline, const plat::PDFPage* page, std::vector<VRL_OutlinePtr>& into);
// The outline's index among its parent's children (the index of its
// specifier under the key "outlines" of its parent, or of the document for
// top-level items); none for the root.
std::optional<qint64> outlineScriptingIndex(const plat::PDFOutline& outline);
