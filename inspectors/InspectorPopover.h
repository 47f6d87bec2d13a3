// VRL_InspectorPopover: the content of an inspector popover over a canvas.
// It knows the document and the canvas that opened it; the presenter calls
// popoverWillClose() within the event that closes the popover (where the
// inspector commits its edits as one undo step) and popoverDidClose() after.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class VRL_InspectorCommit;
class VRL_PDFView;
namespace plat {
class PDFAnnotation;
}

// Adds the annotation's user name to an inspector's commit as a text entry
// read from fieldText, and has the commit stamp the annotation's
// modification date.
void addUserNameEntry(
    VRL_InspectorCommit& commit, plat::PDFAnnotation* annotation, std::function<QString()> fieldText);

class VRL_InspectorPopover : public QWidget
{
    Q_OBJECT

public:
    using Selectable = PDFVarnelDocument::Selectable;

    VRL_InspectorPopover(PDFVarnelDocument* document, VRL_PDFView* canvas, QWidget* parent = nullptr);
    ~VRL_InspectorPopover() override;

    PDFVarnelDocument* document() const { return m_document; }
    VRL_PDFView* canvas() const;
    // The inspected object.
    virtual Selectable inspectedObject() const = 0;

    // The field the user types into first (null: none).
    virtual QWidget* initialFirstResponder() const { return nullptr; }
    virtual void popoverWillShow() { }
    // Commits the edits of this opening (runs once, however it closes).
    virtual void popoverWillClose() = 0;
    virtual void popoverDidClose() { }

    // The document's undo manager (null when the document went).
    plat::UndoManager* undoManager() const;
    // Closes the canvas's popover (the close commits).
    void closeInspector();

protected:
    // Looks a key up in the main strings table.
    static QString text(const char* key);

private:
    QPointer<PDFVarnelDocument> m_document;
    QPointer<QWidget> m_canvas;
};
