// The preview of an imposed document: its sheet sides one below the other,
// each as wide as the view, drawn as they will be written (pages in their
// slots, marks, bars and slug lines). Only the sides in sight are drawn.
//
// While the document draws its page-sequence numbers (the template editor),
// a double click on a slot opens a number field over it: what is typed goes
// into the template's page sequence at once, Return ends the editing, Tab
// and Shift-Tab move to the next or previous slot of the sheet side (the
// document laid out again first), a click elsewhere ends it.
#pragma once

#include <QScrollArea>

#include <QPointer>

class QLineEdit;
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
    // The sheet side at the top of the view (-1 without sides); going to a
    // side scrolls it to the top. pageChanged() follows every change, by
    // scrolling or by a new layout.
    qint64 currentPage() const { return m_currentPage; }
    void goToPage(qint64 index);

    // The slot being edited (its sheet side's index and its own), -1 when none.
    qint64 activeSheetSideIndex() const { return m_activeSide; }
    qint64 activeSlotIndex() const { return m_activeSlot; }
    // The number field while a slot is edited.
    QLineEdit* pageSequenceField() const;
    // Picks the slot under the point (in the scrolled page's coordinates)
    // and edits it, as a double click does; false when no slot lies there.
    bool editSlotAt(QPointF point);
    void startEditingPageSequence();
    void endEditingPageSequence();

signals:
    // What is typed into a slot's field is about to go into the template's
    // page sequence of the side (0 the front, 1 the back) at the slot.
    void pageSequenceEntryWillChange(int side, quint64 slot);
    // A typed page-sequence entry was committed: the document is to be laid out again.
    void pageSequenceEdited();
    void pageChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Page;
    Page* m_page = nullptr;
    // Ends the field's editing by a key: Return, Tab or Shift-Tab.
    bool commitByKey(int key);
    // The side's page space (y up) to the scrolled page (y down).
    QTransform sideTransform(int side) const;
    // The side at the scroll position (the last one at the end).
    void scrolled();
    void setCurrentPage(qint64 index);

    const VRL_ImposedPDFDocument* m_document = nullptr;
    QPointer<QLineEdit> m_field;
    qint64 m_activeSide = -1;
    qint64 m_activeSlot = -1;
    qint64 m_currentPage = -1;
    bool m_goingToPage = false;
};
