// The outline list of a document window: rows of the document's outline tree
// renamed in place, dragged to reorder and to nest, deleted, indented and
// outdented with Tab and Shift-Tab, selected by level; page rows and text
// dropped on it become outlines. Selecting an outline shows its page.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "model/OutlineExtensions.h"

#include <QPointer>
#include <QTreeView>

#include <vector>

class VRL_OutlineListModel;
class VRL_OutlineListFindReplaceController;

namespace plat {
class Popover;
}

namespace plat {
class PDFView;
}

class VRL_PDFOutlineView : public QTreeView
{
    Q_OBJECT
public:
    VRL_PDFOutlineView(PDFVarnelDocument* document, plat::PDFView* canvas, QWidget* parent = nullptr);

    VRL_OutlineListModel* outlineModel() const { return m_model; }
    PDFVarnelDocument* document() const { return m_document; }
    plat::PDFView* canvas() const { return m_canvas; }

    bool ignoreSelectionChangeNotification() const { return m_ignoreSelectionChange; }
    void setIgnoreSelectionChangeNotification(bool on) { m_ignoreSelectionChange = on; }

    // The selected outlines in list order.
    std::vector<VRL_OutlinePtr> selectedOutlines() const;
    // asUser: the selection fills the editor and shows the target as a
    // click does.
    void selectOutlines(const std::vector<VRL_OutlinePtr>& outlines, bool asUser = false);

    // Delete, outdent (Shift-Tab), indent (Tab; Alt-Tab makes each the first
    // child of the sibling above).
    void deleteSelectedOutlines();
    void makeOutlinesSiblingOfTheirParent();
    void makeEachOutlineChildOfSiblingAbove(bool asFirstChild = false);
    // One more than the deepest level of the tree; 1 for an empty tree.
    qint64 maxOutlineLevels() const;
    // Selects every outline of the level (0 = top), expanding their
    // ancestors and collapsing the selected rows.
    void selectItemsAtRequestedLevel(qint64 level);
    // Expands each row whose outline is open, collapses the others.
    void updateExpansions();
    // Selects the row of the canvas's current page (or the row before the
    // first one aimed at a later page) without moving the canvas.
    void updateOutlineSelection();
    // The list's context menu (a new one each time).
    QMenu* makeContextMenu();
    // "Edit Destination": opens the destination editor's pane.
    void showDestinationEditor();
    // "Find and Replace…": the popover over the list (made once).
    void showFindReplace();
    VRL_OutlineListFindReplaceController* findReplaceController() const { return m_findReplace; }
    // Follows the outline's target as an explicit activation (double click,
    // Return, "Test") does: pages and named actions in the canvas, another
    // PDF file, web and mail addresses, and files after the user agreed.
    // Scripts and program launches are never run.
    void followTarget(const plat::PDFOutline& outline);
    using QTreeView::edit;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void goToSelectedDestination();
    bool isInThisDocument(const plat::PDFDestination& destination) const;

    QPointer<PDFVarnelDocument> m_document;
    QPointer<plat::PDFView> m_canvas;
    VRL_OutlineListModel* m_model = nullptr;
    bool m_ignoreSelectionChange = false;
    // The list took the keyboard with the press being handled, and the
    // press that did: a click that only brings the list the keyboard does
    // not rename the row it lands on.
    bool m_focusedByClick = false;
    bool m_pressTookFocus = false;
    std::vector<VRL_OutlinePtr> m_selectionBeforeReset;
    VRL_OutlineListFindReplaceController* m_findReplace = nullptr;
    plat::Popover* m_popover = nullptr;
};

// Makes every new document window show this list (and undoes it).
void VRL_installOutlineList();
void VRL_uninstallOutlineList();
