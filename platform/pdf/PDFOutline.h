// The outline (bookmark) tree of a document as C++ objects. The invisible
// root holds the top-level items. The tree is read from the file when the
// document is first asked for it and written back when the document is
// written. Main thread only, like every outline edit.
#pragma once

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFDestination.h"

#include <QString>
#include <memory>
#include <vector>

struct pdf_document;

namespace plat {

class PDFDocument;
class PDFPage;

class PDFOutline : public std::enable_shared_from_this<PDFOutline>
{
public:
    PDFOutline() = default;
    virtual ~PDFOutline() = default;
    PDFOutline(const PDFOutline&) = delete;
    PDFOutline& operator=(const PDFOutline&) = delete;

    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    bool isOpen() const { return m_open; }
    void setIsOpen(bool open) { m_open = open; }

    // The item's destination: its own, or its go-to action's.
    PDFDestination destination() const;
    // Replaces the action by none and sets the destination.
    void setDestination(const PDFDestination& destination);
    // The action the item holds (the same object each time; a change made in
    // it is the item's), or nullptr.
    std::shared_ptr<PDFAction> action() const { return m_action; }
    // Replaces the destination by none and holds the action given (not a
    // copy: give action->copy() to keep the two apart).
    void setAction(const std::shared_ptr<PDFAction>& action);

    std::shared_ptr<PDFOutline> parent() const { return m_parent.lock(); }
    // Index among the parent's children (PDFNotFound for the root).
    qint64 index() const;
    qint64 numberOfChildren() const { return qint64(m_children.size()); }
    std::shared_ptr<PDFOutline> childAtIndex(qint64 index) const;
    // Inserts the item (taking it from its old parent); an index beyond the
    // end appends. Refuses to make an item its own descendant.
    void insertChild(const std::shared_ptr<PDFOutline>& child, qint64 index);
    void removeFromParent();
    // The document of the tree (set on its root).
    PDFDocument* document() const;
    void setDocument(PDFDocument* document) { m_document = document; }

    // ---- for the PDF layer ------------------------------------------------------
    // Reads /Root/Outlines (bounded: every object once, limited depth and
    // count); nullptr when the document has none. Requires the document lock.
    static std::shared_ptr<PDFOutline> read(PDFDocument& document);
    // Replaces the outline of target (a copy of the document with the same
    // pages in the same order) by the tree; pages maps target page indices to
    // our pages. A null root removes the outline.
    static void write(
        const PDFOutline* root, const std::vector<std::shared_ptr<PDFPage>>& pages, pdf_document* target);

private:
    QString m_label;
    bool m_open = false;
    PDFDestination m_destination;
    std::shared_ptr<PDFAction> m_action;
    std::weak_ptr<PDFOutline> m_parent;
    std::vector<std::shared_ptr<PDFOutline>> m_children;
    PDFDocument* m_document = nullptr;
};

} // namespace plat
