// VRL_EditTextAnnotationTextBox: the temporary text box the canvas lays over
// a free-text annotation to edit its contents in place. The box is never put
// in a page's object list and never drawn; only its editor is seen.
//
// While the user types, the annotation's contents follow the text (plain
// sets, no undo). When editing ends, the editor's typing steps leave the undo
// history and, when the text changed, the annotation gets one undoable change
// of its contents named "Edit annotation" on the undo manager of the document
// that owns it. Font, colour and alignment chosen while typing go straight to
// the annotation (justified and natural alignment are refused).
//
// The annotation is held weakly: one that has gone receives nothing.
//
// Use from the canvas (main thread):
//   box = VRL_EditTextAnnotationTextBox::createForAnnotation(mouseDownPage, annotation);
//   box->startEditingWithEvent(event, canvas);   // keep box until editing ends
//   box->repositionEditor();                     // after a zoom or layout change
//   box->shouldChangeTypingAttributes(...);      // from the font panel / ribbon while editing
//   ...                                           // the editor ends it on focus loss / Escape,
//   box->endEditingInView(canvas);               // or the canvas does
#pragma once

#include "shapes/TextBox.h"

#include <memory>

namespace plat {
class PDFAnnotation;
class PDFAnnotationFreeText;
} // namespace plat

class VRL_EditTextAnnotationTextBox : public VRL_TextBox
{
public:
    VRL_EditTextAnnotationTextBox() = default;
    ~VRL_EditTextAnnotationTextBox() override;

    // A box on the page with the bounds and text, bound to the annotation.
    static std::shared_ptr<VRL_EditTextAnnotationTextBox> create(const PagePtr& page, const QRectF& bounds,
        const QTextDocument& text, const std::shared_ptr<plat::PDFAnnotation>& annotation);
    void initWithPage(const PagePtr& page, const QRectF& bounds, const QTextDocument& text,
        const std::shared_ptr<plat::PDFAnnotation>& annotation);
    using VRL_TextBox::initWithPage;

    // The box for editing the free-text annotation: its bounds, and its
    // contents (the empty string when it has none) with the annotation's
    // font, font colour, alignment and colour (as the text's background) over
    // the whole length. The page is the one the canvas pressed on; none
    // stands for the annotation's own page. The box's fill colour (the
    // editor's background) is the annotation's colour when it has a visible
    // one, else none (the editor's own yellow).
    static std::shared_ptr<VRL_EditTextAnnotationTextBox> createForAnnotation(
        const PagePtr& page, const std::shared_ptr<plat::PDFAnnotationFreeText>& annotation);
    // The text the canvas passes for the annotation (see createForAnnotation).
    static std::unique_ptr<QTextDocument> textForAnnotation(const plat::PDFAnnotationFreeText& annotation);

    QStringList classChain() const override;

    std::shared_ptr<plat::PDFAnnotation> annotationInEditing() const { return m_annotationInEditing.lock(); }
    void setAnnotationInEditing(const std::shared_ptr<plat::PDFAnnotation>& a) { m_annotationInEditing = a; }
    QString originalEditingContents() const { return m_originalEditingContents; }
    void setOriginalEditingContents(const QString& s) { m_originalEditingContents = s; }

    // ---- in-place editing (replacing the text box's)
    void startEditingWithEvent(QMouseEvent* event, VRL_TextEditingCanvas* canvas) override;
    void endEditingInView(VRL_TextEditingCanvas* canvas) override;
    void textDidChange() override;
    QTextCharFormat shouldChangeTypingAttributes(
        const QTextCharFormat& old, const QTextCharFormat& proposed, int proposedAlignment) override;

    // Never drawn as a page object (only its editor is seen).
    void drawWithBox(plat::PageCanvas&, plat::PDFDisplayBox) override { }

    // The editor lies exactly over the annotation.
    QSizeF editorFrameOffset() const override { return QSizeF(0, 0); }

protected:
    double editorTextInset() const override;
    // The editor lies exactly over the annotation, whatever the zoom.
    void setEditorLimits(VRL_InPlaceTextEditor&, double) override { }
    double editorMinimumHeight() const override { return 0; }

private:
    std::weak_ptr<plat::PDFAnnotation> m_annotationInEditing;
    QString m_originalEditingContents;
};
