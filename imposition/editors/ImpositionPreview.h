// The preview of an imposed document: its sheet sides one below the other,
// each as wide as the view, drawn as they will be written (pages in their
// slots, marks, bars and slug lines). Only the sides in sight are drawn.
#pragma once

#include <QScrollArea>

class VRL_ImposedPDFDocument;

class VRL_ImpositionPreview : public QScrollArea
{
    Q_OBJECT
public:
    explicit VRL_ImpositionPreview(QWidget* parent = nullptr);

    // The document shown (not owned; null shows nothing).
    void setDocument(const VRL_ImposedPDFDocument* document);
    const VRL_ImposedPDFDocument* document() const { return m_document; }
    // Lays the sides out again after the document changed.
    void layoutDocumentView();
    // Where each sheet side is drawn, in the coordinates of the scrolled page.
    QList<QRectF> sideRects() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Page;
    Page* m_page = nullptr;
    const VRL_ImposedPDFDocument* m_document = nullptr;
};
