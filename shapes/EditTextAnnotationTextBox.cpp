#include "shapes/EditTextAnnotationTextBox.h"

#include "model/AnnotationExtensions.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/store/CocoaTypes.h"
#include "platform/undo/TextUndoBridge.h"
#include "platform/undo/UndoManager.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

Qt::Alignment qtAlignmentFor(int platformAlignment)
{
    switch (platformAlignment) {
    case plat::PDFTextAlignmentRight:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case plat::PDFTextAlignmentCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

plat::PDFAnnotationFreeText* asFreeText(const std::shared_ptr<plat::PDFAnnotation>& a)
{
    return dynamic_cast<plat::PDFAnnotationFreeText*>(a.get());
}

// The room the annotation leaves around its text when it draws itself.
double textInset(const plat::PDFAnnotation* a)
{
    if (!a)
        return 2;
    const std::optional<plat::PDFBorder> border = a->border();
    return 2 + (border ? border->lineWidth() : 0);
}

} // namespace

VRL_EditTextAnnotationTextBox::~VRL_EditTextAnnotationTextBox() = default;

std::shared_ptr<VRL_EditTextAnnotationTextBox> VRL_EditTextAnnotationTextBox::create(const PagePtr& page,
    const QRectF& bounds, const QTextDocument& text, const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    auto box = std::make_shared<VRL_EditTextAnnotationTextBox>();
    box->initWithPage(page, bounds, text, annotation);
    return box;
}

void VRL_EditTextAnnotationTextBox::initWithPage(const PagePtr& page, const QRectF& bounds,
    const QTextDocument& text, const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    VRL_TextBox::initWithPage(page, bounds, text);
    m_annotationInEditing = annotation;
}

std::unique_ptr<QTextDocument> VRL_EditTextAnnotationTextBox::textForAnnotation(
    const plat::PDFAnnotationFreeText& a)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    const QFont font = a.font();
    doc->setDefaultFont(font);
    QTextCharFormat cf;
    cf.setFont(font, QTextCharFormat::FontPropertiesAll);
    const QColor fontColor = a.fontColor();
    if (fontColor.isValid())
        cf.setForeground(fontColor);
    const QColor background = a.color();
    if (background.isValid())
        cf.setBackground(background);
    QTextBlockFormat bf;
    bf.setAlignment(qtAlignmentFor(a.alignment()));
    QTextCursor c(doc.get());
    c.setBlockFormat(bf);
    c.setBlockCharFormat(cf);
    c.setCharFormat(cf);
    c.insertText(a.contents().isNull() ? QString(QLatin1String("")) : a.contents(), cf);
    // Every paragraph of the contents takes the alignment and formats.
    c.select(QTextCursor::Document);
    c.mergeBlockFormat(bf);
    c.mergeBlockCharFormat(cf);
    doc->clearUndoRedoStacks();
    return doc;
}

std::shared_ptr<VRL_EditTextAnnotationTextBox> VRL_EditTextAnnotationTextBox::createForAnnotation(
    const PagePtr& page, const std::shared_ptr<plat::PDFAnnotationFreeText>& annotation)
{
    if (!annotation)
        return nullptr;
    PagePtr p = page ? page : std::dynamic_pointer_cast<VRL_PDFPage>(annotation->page());
    std::unique_ptr<QTextDocument> text = textForAnnotation(*annotation);
    auto box = create(p, annotation->bounds(), *text, annotation);
    const QColor background = annotation->color();
    box->setFillColor(background.isValid() && background.alpha() > 0 ? background : QColor());
    return box;
}

QStringList VRL_EditTextAnnotationTextBox::classChain() const
{
    return { QStringLiteral("VRL_EditTextAnnotationTextBox"), QStringLiteral("VRL_TextBox"),
        QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

void VRL_EditTextAnnotationTextBox::startEditingWithEvent(QMouseEvent* event, VRL_TextEditingCanvas* canvas)
{
    if (!canvas || m_isEditing)
        return;
    if (!VRL_InPlaceTextEditorProvider::installed()) {
        plat::Log::warning(
            QStringLiteral("No in-place text editor is installed: the annotation is not edited."));
        return;
    }
    const QSizeF size = bounds().size();
    m_editingView = canvas;
    m_startingToEdit = true;
    m_isEditing = true;
    m_originalEditorSize = size;
    m_originalEditingContents = plainText();

    VRL_InPlaceTextEditor* editor = takeEditor(VRL_InPlaceTextEditorProvider::Kind::FreeTextAnnotation);
    editor->setDrawsEditingBackground(true);
    editor->setBackgroundColor(m_fillColor.isValid() ? m_fillColor : QColor(Qt::yellow));
    editor->setOwner(std::static_pointer_cast<VRL_TextBox>(shared_from_this()));

    // The editor works on the box's own text, wrapped at its fixed width.
    editor->setText(m_text.get());
    editor->setWrapWidth(std::nullopt);
    // Sizes in view points: the frame alone decides (it follows the zoom).
    editor->setSizeLimits(QSizeF(0, 0), std::nullopt);

    // The box keeps its size: only the editor is placed, exactly over the
    // annotation.
    beginEditingIn(editor, canvas, editorFrameOffset(), event);
}

double VRL_EditTextAnnotationTextBox::editorTextInset() const
{
    // The text lies where the annotation draws it, so that it does not jump
    // when the editor opens over it.
    return textInset(annotationInEditing().get());
}

void VRL_EditTextAnnotationTextBox::textDidChange()
{
    if (const std::shared_ptr<plat::PDFAnnotation> a = annotationInEditing())
        a->setContents(plainText());
}

void VRL_EditTextAnnotationTextBox::endEditingInView(VRL_TextEditingCanvas* v)
{
    if (!m_isEditing)
        return;
    auto self = std::static_pointer_cast<VRL_TextBox>(shared_from_this()); // kept alive to the end
    m_isEditing = false;

    // The editor goes, whichever box the canvas now edits: a box left with
    // its editor would keep typing steps on a text nobody edits.
    takeEditorAway();
    scaleEditorText(0);
    // The editor's typing steps leave the history.
    if (m_typingBridge) {
        if (plat::UndoManager* um = m_typingBridge->undoManager())
            um->removeAllActionsWithTarget(m_text.get());
        m_typingBridge.reset();
    }
    if (v && v->textBoxBeingEdited() == this) {
        v->setEditedView(nullptr);
        v->setTextBoxBeingEdited(nullptr);
    }

    // One undoable change from the contents before editing to the text now.
    const QString text = plainText();
    if (const std::shared_ptr<plat::PDFAnnotation> a = annotationInEditing()) {
        if (text != m_originalEditingContents) {
            a->setContents(m_originalEditingContents);
            undoableSetContents(*a, text);
            if (plat::UndoManager* um = annotationUndoManager(*a))
                if (!um->isUndoing() && !um->isRedoing())
                    um->setActionName(plat::tr(plat::kDefaultStringsTable, "Edit annotation"));
        }
    }
    m_editingView = nullptr;
    propagateChangesWithRect(QRectF());
}

QTextCharFormat VRL_EditTextAnnotationTextBox::shouldChangeTypingAttributes(
    const QTextCharFormat& old, const QTextCharFormat& proposed, int alignment)
{
    // The editor takes plain text: justified and natural alignment are
    // refused whether or not the annotation is still there.
    if (alignment > plat::PDFTextAlignmentCenter)
        return old;
    const std::shared_ptr<plat::PDFAnnotation> a = annotationInEditing();
    plat::PDFAnnotationFreeText* freeText = asFreeText(a);
    if (!freeText)
        return proposed;
    bool changed = false;
    if (proposed.hasProperty(QTextFormat::ForegroundBrush)) {
        freeText->setFontColor(proposed.foreground().color());
        changed = true;
    }
    if (proposed.hasProperty(QTextFormat::FontFamilies) || proposed.hasProperty(QTextFormat::FontPointSize)
        || proposed.hasProperty(QTextFormat::FontWeight) || proposed.hasProperty(QTextFormat::FontItalic)) {
        // What the change leaves out (a size, a style) stays as it was.
        freeText->setFont(proposed.font().resolve(freeText->font()));
        changed = true;
    }
    if (alignment >= 0) {
        freeText->setAlignment(alignment);
        changed = true;
    }
    // Plain sets, not undoable; but the document has changed and the
    // annotation shows the new style once the editor has gone.
    if (changed)
        VRL_finishAnnotationEdit(*a, false);
    return proposed;
}
