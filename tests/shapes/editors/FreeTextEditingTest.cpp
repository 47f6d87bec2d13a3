// Editing free-text annotations in place: the live contents, the one undoable
// change at the end, the editor over the annotation, typing attributes and
// the editors shared between boxes.
#include "shapes/EditTextAnnotationTextBox.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"

#include "foundation/TextMeasurement.h"
#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The boxes take their editors from the editor class.
const bool editorsInstalled = (VRL_TextBoxEditor::install(), true);

class Delegate : public VRL_DocumentDelegate,
                 public VRL_UndoHost,
                 public VRL_CanvasHost,
                 public VRL_AnnotationRibbonHost
{
public:
    Delegate() { undo.setGroupsByEvent(false); }
    VRL_UndoHost* undoHost() const override { return const_cast<Delegate*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<Delegate*>(this); }
    plat::UndoManager* undoManager() const override { return &undo; }
    QString classForAnnotationClass(const QString& platformClass) override
    {
        return VRL_annotationClassForPlatformClass(platformClass);
    }
    int selectedAnnotationRibbonSegment() const override { return 3; }
    void turnOffCurrentActionForSegment(int segment) override { turnedOff.push_back(segment); }
    void endEditingTextBox(VRL_PageObject& box) override
    {
        ++endRequests;
        if (endTextBox)
            endTextBox(box);
    }
    mutable plat::UndoManager undo;
    std::vector<int> turnedOff;
    int endRequests = 0;
    std::function<void(VRL_PageObject&)> endTextBox; // the canvas's hook, when it has one
};

// A canvas at the given zoom showing a 612 x 792 page with its origin at the
// view's bottom left.
class Canvas : public VRL_TextEditingCanvas
{
public:
    explicit Canvas(double scale = 1)
        : scale(scale)
    {
        view.resize(int(612 * scale), int(792 * scale));
    }
    QWidget* documentView() const override { return const_cast<QWidget*>(&view); }
    QRectF convertRectFromPageToDocumentView(const QRectF& r, const plat::PDFPage*) const override
    {
        return QRectF(
            r.x() * scale, (792 - r.y() - r.height()) * scale, r.width() * scale, r.height() * scale);
    }
    double scaleFactor() const override { return scale; }
    QWidget* editedView() const override { return edited; }
    void setEditedView(QWidget* v) override { edited = v; }
    VRL_TextBox* textBoxBeingEdited() const override { return box; }
    void setTextBoxBeingEdited(VRL_TextBox* b) override { box = b; }

    double scale;
    QWidget view;
    QWidget* edited = nullptr;
    VRL_TextBox* box = nullptr;
};

struct FreeTextEditing : ::testing::Test
{
    void SetUp() override
    {
        VRL_installClassSubstitution();
        VRL_registerAnnotationClasses();
        if (!VRL_AppServices::shared())
            app = std::make_unique<VRL_AppServices>();
        pdf = std::make_shared<VRL_PDFDocument>();
        pdf->setDelegate(&delegate);
        pdf->insertPage(pdf->createPage(), 0);
        page = pdf->varnelPageAtIndex(0);
        ASSERT_TRUE(page);
    }
    void TearDown() override { pdf->setDelegate(nullptr); }

    std::shared_ptr<VRL_PDFAnnotationFreeText> addNote(
        const QString& contents, const QRectF& bounds = QRectF(100, 500, 120, 30))
    {
        auto a = std::make_shared<VRL_PDFAnnotationFreeText>(bounds);
        page->addAnnotation(a);
        a->setContents(contents);
        return a;
    }
    std::shared_ptr<VRL_EditTextAnnotationTextBox> edit(
        const std::shared_ptr<VRL_PDFAnnotationFreeText>& a, Canvas& canvas)
    {
        auto box = VRL_EditTextAnnotationTextBox::createForAnnotation(page, a);
        box->startEditingWithEvent(nullptr, &canvas);
        return box;
    }
    // Types at the end of the text through the editor, as the user does.
    static void typeAtEnd(Canvas& canvas, const QString& keys)
    {
        auto* editor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
        ASSERT_TRUE(editor);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, keys);
    }
    bool onPage(const std::shared_ptr<plat::PDFAnnotation>& a) const
    {
        for (const auto& x : page->annotations())
            if (x == a)
                return true;
        return false;
    }

    Delegate delegate;
    std::unique_ptr<VRL_AppServices> app;
    std::shared_ptr<VRL_PDFDocument> pdf;
    std::shared_ptr<VRL_PDFPage> page;
    plat::UndoManager& undo() { return delegate.undo; }
};

} // namespace

TEST_F(FreeTextEditing, TheBoxCarriesTheAnnotationsTextAndStyle)
{
    auto a = addNote(QStringLiteral("two\nlines"));
    a->setFont(QFont(QStringLiteral("DejaVu Serif"), 15));
    a->setFontColor(QColor(0, 0, 200));
    a->setColor(QColor(250, 240, 100));
    a->setAlignment(plat::PDFTextAlignmentCenter);

    auto box = VRL_EditTextAnnotationTextBox::createForAnnotation(nullptr, a);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->page(), page); // the annotation's page when none is given
    EXPECT_EQ(box->bounds(), a->bounds());
    EXPECT_EQ(box->annotationInEditing(), a);
    EXPECT_TRUE(box->fixedSize());
    EXPECT_EQ(box->strokeStyle(), 0u);
    EXPECT_EQ(box->plainText(), QStringLiteral("two\nlines"));
    EXPECT_EQ(box->fillColor(), QColor(250, 240, 100));
    // Every paragraph and every character carries the style.
    for (QTextBlock b = box->text()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            EXPECT_EQ(f.font().family(), QStringLiteral("DejaVu Serif"));
            EXPECT_EQ(f.font().pointSizeF(), 15);
            EXPECT_EQ(f.foreground().color(), QColor(0, 0, 200));
            EXPECT_EQ(f.background().color(), QColor(250, 240, 100));
        }
    }
    EXPECT_TRUE(page->pageObjects().isEmpty()); // never a page object

    // No contents: the empty string; no colour: the editor's own yellow.
    auto bare = std::make_shared<VRL_PDFAnnotationFreeText>(QRectF(10, 10, 50, 20));
    page->addAnnotation(bare);
    auto empty = VRL_EditTextAnnotationTextBox::createForAnnotation(page, bare);
    EXPECT_EQ(empty->plainText(), QString());
    Canvas canvas;
    empty->startEditingWithEvent(nullptr, &canvas);
    auto* editor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor, VRL_TextBoxEditor::sharedFreeTextEditor());
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_FALSE(editor->acceptRichText());
    EXPECT_TRUE(editor->drawsEditingBackground());
    empty->endEditing();
    EXPECT_EQ(undo().undoCount(), 0);
}

TEST_F(FreeTextEditing, OneUndoableChangeWhenTheTextChanged)
{
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    EXPECT_EQ(box->originalEditingContents(), QStringLiteral("abc"));
    typeAtEnd(canvas, QStringLiteral("d"));
    EXPECT_EQ(a->contents(), QStringLiteral("abcd")); // live, without undo of its own
    EXPECT_GE(undo().undoCount(), 1); // the editor's typing step
    pdf->setDirty(false);

    box->endEditing();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(canvas.box, nullptr);
    EXPECT_EQ(canvas.edited, nullptr);
    EXPECT_FALSE(VRL_TextBoxEditor::sharedFreeTextEditorInUse());
    EXPECT_EQ(a->contents(), QStringLiteral("abcd"));
    EXPECT_EQ(undo().undoCount(), 1); // the typing steps are gone
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    EXPECT_TRUE(pdf->dirty());

    undo().undo();
    EXPECT_EQ(a->contents(), QStringLiteral("abc"));
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    EXPECT_EQ(a->contents(), QStringLiteral("abcd"));
}

TEST_F(FreeTextEditing, UnchangedTextAddsNoStep)
{
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    box->endEditing();
    EXPECT_EQ(a->contents(), QStringLiteral("abc"));
    EXPECT_EQ(undo().undoCount(), 0);

    // Typed and typed back: the same text, no step either.
    box = edit(a, canvas);
    typeAtEnd(canvas, QStringLiteral("x"));
    QTest::keyClick(canvas.edited, Qt::Key_Backspace);
    EXPECT_EQ(a->contents(), QStringLiteral("abc"));
    box->endEditing();
    EXPECT_EQ(a->contents(), QStringLiteral("abc"));
    EXPECT_EQ(undo().undoCount(), 0);
}

TEST_F(FreeTextEditing, DeletingAllTextKeepsTheAnnotation)
{
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    QTest::keyClick(canvas.edited, Qt::Key_Delete); // the whole text is selected
    EXPECT_EQ(box->plainText(), QString());
    // Escape ends the editing, through the editor.
    QTest::keyClick(canvas.edited, Qt::Key_Escape);
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(onPage(a));
    EXPECT_EQ(a->contents(), QString());
    EXPECT_EQ(undo().undoCount(), 1);
    undo().undo();
    EXPECT_EQ(a->contents(), QStringLiteral("abc"));
}

TEST_F(FreeTextEditing, TheEditorLiesExactlyOverTheAnnotation)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        auto a = addNote(QStringLiteral("short"), QRectF(100, 500, 120, 30));
        Canvas canvas(scale);
        auto box = edit(a, canvas);
        const QRect expected = canvas.convertRectFromPageToDocumentView(a->bounds(), page.get()).toRect();
        ASSERT_TRUE(canvas.edited);
        EXPECT_EQ(canvas.edited->parentWidget(), &canvas.view);
        EXPECT_EQ(canvas.edited->geometry(), expected);
        typeAtEnd(canvas, QStringLiteral(" and a much longer text that wraps onto many lines of the note"));
        EXPECT_EQ(box->bounds(), a->bounds()); // the box never grows
        EXPECT_EQ(canvas.edited->geometry(), expected);
        EXPECT_EQ(a->bounds(), QRectF(100, 500, 120, 30));
        box->endEditing();
    }
}

TEST_F(FreeTextEditing, TypingAttributesGoToTheAnnotation)
{
    auto a = addNote(QStringLiteral("abc"));
    a->setAlignment(plat::PDFTextAlignmentLeft);
    Canvas canvas;
    auto box = edit(a, canvas);
    QTextCharFormat old;
    old.setFontWeight(QFont::Bold);

    struct Case
    {
        int alignment;
        bool refused;
        int result;
    };
    for (const Case& c : { Case { plat::PDFTextAlignmentCenter, false, plat::PDFTextAlignmentCenter },
             Case { plat::PDFTextAlignmentRight, false, plat::PDFTextAlignmentRight },
             Case { 3 /* justified */, true, plat::PDFTextAlignmentRight },
             Case { 4 /* natural */, true, plat::PDFTextAlignmentRight },
             Case { plat::PDFTextAlignmentLeft, false, plat::PDFTextAlignmentLeft } }) {
        SCOPED_TRACE(c.alignment);
        const QTextCharFormat answer = box->shouldChangeTypingAttributes(old, QTextCharFormat(), c.alignment);
        EXPECT_EQ(answer.fontWeight() == QFont::Bold, c.refused);
        EXPECT_EQ(a->alignment(), c.result);
    }

    pdf->setDirty(false);
    QTextCharFormat font;
    font.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 18), QTextCharFormat::FontPropertiesAll);
    EXPECT_EQ(box->shouldChangeTypingAttributes(old, font, -1), font);
    EXPECT_EQ(a->font().pointSizeF(), 18);
    EXPECT_TRUE(pdf->dirty()); // a change to save, though not to undo
    QTextCharFormat family; // a family alone keeps the size
    family.setFontFamilies({ QStringLiteral("DejaVu Serif") });
    box->shouldChangeTypingAttributes(old, family, -1);
    EXPECT_EQ(a->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(a->font().pointSizeF(), 18);
    QTextCharFormat color;
    color.setForeground(QColor(200, 0, 0));
    box->shouldChangeTypingAttributes(old, color, -1);
    EXPECT_EQ(a->fontColor(), QColor(200, 0, 0));
    box->endEditing();
    EXPECT_EQ(undo().undoCount(), 0); // plain sets
}

TEST_F(FreeTextEditing, ASecondEditingGetsATemporaryEditor)
{
    auto first = addNote(QStringLiteral("one"));
    auto second = addNote(QStringLiteral("two"), QRectF(300, 100, 80, 20));
    Canvas c1, c2, c3;
    auto b1 = edit(first, c1);
    EXPECT_EQ(c1.edited, VRL_TextBoxEditor::sharedFreeTextEditor());
    EXPECT_NE(c1.edited, VRL_TextBoxEditor::sharedEditor()); // not the text boxes' editor
    auto b2 = edit(second, c2);
    ASSERT_TRUE(c2.edited);
    EXPECT_NE(c2.edited, c1.edited);
    EXPECT_FALSE(qobject_cast<VRL_TextBoxEditor*>(c2.edited)->acceptRichText()); // made the same way
    typeAtEnd(c2, QStringLiteral("!"));
    EXPECT_EQ(second->contents(), QStringLiteral("two!"));
    EXPECT_EQ(first->contents(), QStringLiteral("one"));
    b2->endEditing();
    EXPECT_TRUE(VRL_TextBoxEditor::sharedFreeTextEditorInUse());
    b1->endEditing();
    EXPECT_FALSE(VRL_TextBoxEditor::sharedFreeTextEditorInUse());
    auto b3 = edit(first, c3);
    EXPECT_EQ(c3.edited, VRL_TextBoxEditor::sharedFreeTextEditor());
    b3->endEditing();
    EXPECT_EQ(second->contents(), QStringLiteral("two!"));
    EXPECT_EQ(undo().undoCount(), 1);
}

TEST_F(FreeTextEditing, AVanishedAnnotationReceivesNothing)
{
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    page->removeAnnotation(a);
    std::weak_ptr<plat::PDFAnnotation> watch = a;
    a.reset();
    ASSERT_TRUE(watch.expired());
    EXPECT_FALSE(box->annotationInEditing());
    typeAtEnd(canvas, QStringLiteral("d"));
    box->shouldChangeTypingAttributes(QTextCharFormat(), QTextCharFormat(), plat::PDFTextAlignmentCenter);
    box->endEditing();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(undo().undoCount(), 0); // no typing steps, no change
    EXPECT_FALSE(VRL_TextBoxEditor::sharedFreeTextEditorInUse());
}

TEST_F(FreeTextEditing, EndingWhileTheCanvasEditsAnotherBoxStillCommits)
{
    // The canvas moved on to another box before this one ended: the text is
    // still recorded and no typing step stays behind.
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    typeAtEnd(canvas, QStringLiteral("d"));
    auto* editor = canvas.edited;
    auto other = VRL_TextBox::create(page, QRectF(10, 10, 50, 20), QStringLiteral("x"));
    canvas.box = other.get();
    canvas.edited = nullptr;
    box->endEditingInView(&canvas);
    EXPECT_EQ(canvas.box, other.get()); // left alone
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(a->contents(), QStringLiteral("abcd"));
    EXPECT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit annotation"));
    EXPECT_FALSE(VRL_TextBoxEditor::sharedFreeTextEditorInUse());
}

TEST_F(FreeTextEditing, TheEditorIsTheKitsBorderedTextView)
{
    // Escape ends the editing and turns the document's creation tool off.
    auto a = addNote(QStringLiteral("abc"));
    Canvas canvas;
    auto box = edit(a, canvas);
    auto* editor = qobject_cast<TQBorderedTextView*>(canvas.edited);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->owner(), box);
    EXPECT_EQ(editor->textDelegate(), box.get());
    typeAtEnd(canvas, QStringLiteral("d"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(delegate.turnedOff, std::vector<int> { 3 });
    EXPECT_FALSE(editor->owner());
    EXPECT_EQ(a->contents(), QStringLiteral("abcd"));
    EXPECT_EQ(undo().undoCount(), 1);

    // Losing the focus asks the document's canvas to end the editing; the
    // editing ends once, also when no canvas is there to do it.
    struct Case
    {
        bool canvasEnds;
    };
    for (const Case c : { Case { true }, Case { false } }) {
        SCOPED_TRACE(c.canvasEnds);
        int canvasEnded = 0;
        delegate.endRequests = 0;
        delegate.endTextBox = nullptr;
        if (c.canvasEnds)
            delegate.endTextBox = [&](VRL_PageObject& o) {
                ++canvasEnded;
                static_cast<VRL_TextBox&>(o).endEditingInView(&canvas);
            };
        auto text = VRL_TextBox::create(page, QRectF(10, 10, 80, 20), QStringLiteral("box"));
        text->startEditingWithEvent(nullptr, &canvas);
        auto* textEditor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
        ASSERT_TRUE(textEditor);
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(textEditor, &out);
        EXPECT_FALSE(text->isEditing());
        EXPECT_EQ(delegate.endRequests, 1);
        EXPECT_EQ(canvasEnded, c.canvasEnds ? 1 : 0);
        EXPECT_EQ(canvas.box, nullptr);
        EXPECT_FALSE(textEditor->owner());
    }
    delegate.endTextBox = nullptr;

    // The editor's own popup menu takes the focus without ending anything.
    box = edit(a, canvas);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(canvas.edited, &popup);
    EXPECT_TRUE(box->isEditing());
    box->endEditing();
}

namespace {

// Line height and width of a text as the page lays it out, and as the
// editor lays out the same text now.
QSizeF pageLayoutSize(const QTextDocument& text)
{
    return TQ_sizeForWidth(text, 1000000, 1000000, VRL_TextBox::pageLayoutDevice());
}
QSizeF editorLayoutSize(const QTextDocument& text)
{
    return text.documentLayout()->blockBoundingRect(text.begin()).size();
}

} // namespace

TEST_F(FreeTextEditing, EditorsFollowTheCanvasZoom)
{
    for (double scale : { 1.0, 2.0, 1.5 }) {
        SCOPED_TRACE(scale);
        // A text box near the right edge: its editor at the zoom is wider
        // than the room the page leaves in page points.
        Canvas canvas(scale);
        auto box = VRL_TextBox::create(page, QRectF(400, 500, 200, 40), QStringLiteral("Hello"),
            QFont(QStringLiteral("DejaVu Sans"), 12));
        const QSizeF onPage = pageLayoutSize(*box->text());
        box->startEditingWithEvent(nullptr, &canvas);
        ASSERT_TRUE(canvas.edited);
        EXPECT_EQ(canvas.edited->geometry(),
            QRectF(400 * scale, (792 - 540) * scale, 200 * scale + 4, 40 * scale).toRect());
        QTextDocument* text = box->text();
        text->setTextWidth(-1); // the natural width of the line
        const QSizeF inEditor = editorLayoutSize(*text);
        EXPECT_NEAR(inEditor.height(), onPage.height() * scale, 1.0 + 0.03 * onPage.height() * scale);
        EXPECT_NEAR(text->idealWidth(), onPage.width() * scale, 1.0 + 0.03 * onPage.width() * scale);
        box->endEditing();
        // The editor's scale leaves the text with the editor.
        EXPECT_EQ(text->documentLayout()->paintDevice(), nullptr);
        EXPECT_EQ(box->editingStartScaleFactor(), 0);
        EXPECT_EQ(pageLayoutSize(*text), onPage);
    }

    // The canvas zooms while a free-text annotation is edited: the editor
    // follows, and its text stays where the annotation draws it.
    auto a = addNote(QStringLiteral("abc"), QRectF(100, 500, 120, 30));
    a->setBorder(plat::PDFBorder(plat::PDFBorder::Solid, 1.5));
    const double inset = 2 + a->border()->lineWidth();
    Canvas canvas(1);
    auto box = edit(a, canvas);
    const double lineAt1 = editorLayoutSize(*box->text()).height();
    canvas.scale = 2;
    canvas.view.resize(1224, 1584);
    box->repositionEditor(); // as the canvas does on a zoom change
    EXPECT_EQ(canvas.edited->geometry(), QRect(200, 524, 240, 60));
    EXPECT_NEAR(editorLayoutSize(*box->text()).height(), 2 * lineAt1, 1.0 + 0.03 * 2 * lineAt1);
    const QRectF first = box->text()->documentLayout()->blockBoundingRect(box->text()->begin());
    EXPECT_EQ(first.topLeft()
            + QPointF(qobject_cast<QAbstractScrollArea*>(canvas.edited)->viewport()->geometry().topLeft()),
        QPointF(inset * 2, inset * 2));
    box->endEditing();
    EXPECT_EQ(undo().undoCount(), 0);
}

TEST_F(FreeTextEditing, AnEditorGoneWithItsWindowIsMadeAgain)
{
    // The window closes while an annotation and a text box are edited: their
    // editors go with the canvas's view, and the next editing gets new ones.
    auto a = addNote(QStringLiteral("abc"));
    auto text = VRL_TextBox::create(page, QRectF(10, 10, 80, 20), QStringLiteral("box"));
    std::shared_ptr<VRL_EditTextAnnotationTextBox> box;
    {
        Canvas closing, other;
        box = edit(a, closing);
        typeAtEnd(closing, QStringLiteral("d"));
        text->startEditingWithEvent(nullptr, &other);
    }
    box->endEditingInView(nullptr); // the canvas is gone
    EXPECT_EQ(a->contents(), QStringLiteral("abcd"));
    EXPECT_EQ(undo().undoCount(), 1);
    text->endEditingInView(nullptr);
    EXPECT_FALSE(text->isEditing());

    Canvas canvas;
    box = edit(a, canvas);
    ASSERT_TRUE(canvas.edited);
    EXPECT_EQ(canvas.edited, VRL_TextBoxEditor::sharedFreeTextEditor());
    typeAtEnd(canvas, QStringLiteral("e"));
    box->endEditing();
    EXPECT_EQ(a->contents(), QStringLiteral("abcde"));
    text->startEditingWithEvent(nullptr, &canvas);
    EXPECT_EQ(canvas.edited, VRL_TextBoxEditor::sharedEditor());
    text->endEditing();
}

namespace {

// Rows of the image holding dark pixels.
int inkHeight(const QImage& image)
{
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

class ImageCanvas : public plat::PageCanvas
{
public:
    explicit ImageCanvas(QImage& image)
        : p(&image)
    {
        p.setWorldTransform(QTransform(1, 0, 0, -1, 0, image.height()));
    }
    QPainter& painter() override { return p; }
    void drawPdfPage(
        const plat::PDFPage&, plat::PDFContentArea, const QTransform&, const QPainterPath&) override
    {
    }
    void drawAnnotationFlat(const plat::PDFAnnotation&, const QTransform&) override { }
    void drawAnnotation(const plat::PDFAnnotation&) override { }
    bool renderTargetIsExternal() const override { return false; }
    QPainter p;
};

} // namespace

TEST(TextBoxText, HasItsPointSizeOnThePage)
{
    // A page point is a pixel of the image, whatever resolution the image
    // claims: text in a box is as high as the same font drawn in points, as
    // annotations and page content draw it.
    const QFont font(QStringLiteral("DejaVu Sans"), 36);
    QImage reference(400, 100, QImage::Format_ARGB32);
    const int pointsPerMeter = int(std::lround(72 / 0.0254));
    reference.setDotsPerMeterX(pointsPerMeter);
    reference.setDotsPerMeterY(pointsPerMeter);
    reference.fill(Qt::white);
    {
        QPainter p(&reference);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, 400, 100), QStringLiteral("MMM"));
    }
    for (int dpi : { 72, 96, 144 }) {
        SCOPED_TRACE(dpi);
        QImage page(400, 100, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        page.setDotsPerMeterX(dotsPerMeter);
        page.setDotsPerMeterY(dotsPerMeter);
        page.fill(Qt::white);
        auto box = VRL_TextBox::create(nullptr, QRectF(0, 0, 400, 100), QStringLiteral("MMM"), font);
        {
            ImageCanvas canvas(page);
            box->drawWithBox(canvas, plat::PDFDisplayBox::Media);
        }
        EXPECT_NEAR(inkHeight(page), inkHeight(reference), 1);
        // Measured the same way: one line of the font's height in points.
        EXPECT_NEAR(
            box->requiredSize(QSizeF(1000, 1000)).height(), QFontMetricsF(font, &reference).height(), 1.5);
    }
}

// A text box's typing steps stay in the history after its editing ends and
// still undo its text; the shared editor then answers the undo key for the
// box it edits now only.
TEST_F(FreeTextEditing, TextBoxTypingStaysUndoableAfterTheEditing)
{
    auto first = VRL_TextBox::create(
        page, QRectF(100, 500, 200, 40), QStringLiteral("Hi"), QFont(QStringLiteral("DejaVu Sans"), 12));
    page->addShape(first);
    Canvas canvas;
    first->startEditingWithEvent(nullptr, &canvas);
    QTextCursor c(first->text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" there"));
    first->endEditingInView(&canvas);
    ASSERT_TRUE(delegate.undo.canUndo());
    delegate.undo.undo();
    EXPECT_EQ(first->plainText(), QStringLiteral("Hi"));
    delegate.undo.redo();
    EXPECT_EQ(first->plainText(), QStringLiteral("Hi there"));

    auto second = VRL_TextBox::create(
        page, QRectF(100, 300, 200, 40), QStringLiteral("a"), QFont(QStringLiteral("DejaVu Sans"), 12));
    page->addShape(second);
    second->startEditingWithEvent(nullptr, &canvas);
    auto* editor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
    ASSERT_TRUE(editor);
    QTextCursor d(second->text());
    d.movePosition(QTextCursor::End);
    d.insertText(QStringLiteral("b"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second->plainText(), QStringLiteral("a"));
    EXPECT_EQ(first->plainText(), QStringLiteral("Hi there")); // one step, not two
    second->endEditingInView(&canvas);
}
