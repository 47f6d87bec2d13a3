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

    // ---- creation tools, drawing objects, annotations, form fields and links

    // ---- page surgery: splitting and tiling (DocumentCanvasPageSurgery.cpp)
    bool splitPages(VRL_PDFView& canvas, const QList<std::shared_ptr<plat::PDFPage>>& pages,
        const QPointF& point, const QString& actionName) override;
    bool tilePages(VRL_PDFView& canvas, const QList<std::shared_ptr<plat::PDFPage>>& pages,
        const QSizeF& overlap, quint64 across, quint64 down) override;

private:
    explicit VRL_DocumentCanvasCommands(PDFVarnelDocument* document);

    QPointer<PDFVarnelDocument> m_document;
};
