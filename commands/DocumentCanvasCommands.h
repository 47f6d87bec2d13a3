// The document's answers to its canvas: marking up the text selection and
// making the objects the creation tools draw. One object per document, its
// child, installed as the document's canvas commands.
#pragma once

#include "canvas/CanvasCommands.h"

#include <QObject>
#include <QPointer>

class PDFVarnelDocument;

class VRL_DocumentCanvasCommands : public QObject, public VRL_CanvasCommands
{
    Q_OBJECT
public:
    // Installs the object into the document (once). Returns the installed object.
    static VRL_DocumentCanvasCommands* install(PDFVarnelDocument* document);
    // Installs one into every document the shared document controller adds.
    static void installForEveryDocument();

    PDFVarnelDocument* document() const { return m_document; }

    // ---- text mark-up
    bool markupSelectionWithType(VRL_PDFView& canvas, int type) override;
    // Picks (or drops) the mark-up tool: the commands "addHighlightMarkup",
    // "addUnderlineMarkup" and "addStrikeThroughMarkup" of the toolbar and menu.
    void annotationMarkupSelectedForType(int type);

    // ---- creation tools, drawing objects, annotations, form fields and links

private:
    explicit VRL_DocumentCanvasCommands(PDFVarnelDocument* document);

    QPointer<PDFVarnelDocument> m_document;
};
