// Rich-text boxes: sizes, fitting to the text, in-place editing with the
// shared editor, scripting properties.
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The boxes take their editors from the editor class.
const bool editorsInstalled = (VRL_TextBoxEditor::install(), true);

// A canvas at scale 1 showing a 612 x 792 page with its origin at the view's
// bottom left.
class FakeCanvas : public VRL_TextEditingCanvas
{
public:
    FakeCanvas() { view.resize(612, 792); }
    QWidget* documentView() const override { return const_cast<QWidget*>(&view); }
    QRectF convertRectFromPageToDocumentView(const QRectF& r, const plat::PDFPage*) const override
    {
        return QRectF(r.x(), 792 - r.y() - r.height(), r.width(), r.height());
    }
    double scaleFactor() const override { return 1; }
    QWidget* editedView() const override { return edited; }
    void setEditedView(QWidget* v) override { edited = v; }
    VRL_TextBox* textBoxBeingEdited() const override { return box; }
    void setTextBoxBeingEdited(VRL_TextBox* b) override { box = b; }

    QWidget view;
    QWidget* edited = nullptr;
    VRL_TextBox* box = nullptr;
};

} // namespace

TEST(TextBox, Sizes)
{
    auto box = VRL_TextBox::create(nullptr, QRectF(100, 500, 50, 20), QString());
    EXPECT_EQ(box->strokeStyle(), 0u);
    EXPECT_TRUE(box->fixedSize());
    box->setLastPointSize(24);
    EXPECT_EQ(box->minSize(), QSizeF(1, 24));
    box->setLastPointSize(0.5);
    EXPECT_EQ(box->minSize(), QSizeF(1, 1));
    EXPECT_EQ(box->requiredSize(QSizeF(1000, 1000)), QSizeF(1, 1)); // empty text

    auto text = VRL_TextBox::create(nullptr, QRectF(100, 500, 50, 20), QStringLiteral("Some words here"),
        QFont(QStringLiteral("DejaVu Sans"), 12));
    const QSizeF one = text->requiredSize(QSizeF(1000000, 1000000));
    const QSizeF narrow = text->requiredSize(QSizeF(60, 1000000));
    EXPECT_GT(one.width(), 60);
    EXPECT_LE(narrow.width(), 60);
    EXPECT_GT(narrow.height(), one.height()); // wrapped onto more lines

    // A box that grows keeps its top edge.
    text->setFixedSize(false);
    const QRectF before = text->bounds();
    text->makeNaturalSize();
    EXPECT_EQ(text->bounds().topLeft(), before.topLeft());
    EXPECT_EQ(text->bounds().size(), one);
}

TEST(TextBox, EditingWithTheSharedEditor)
{
    FakeCanvas canvas;
    auto box = VRL_TextBox::create(nullptr, QRectF(100, 500, 200, 40), QStringLiteral("Hello"),
        QFont(QStringLiteral("DejaVu Sans"), 12));
    box->startEditingWithEvent(nullptr, &canvas);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(canvas.box, box.get());
    auto* editor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor, VRL_TextBoxEditor::sharedEditor());
    EXPECT_EQ(editor->document(), box->text()); // edits the box's own text
    EXPECT_EQ(editor->owner().get(), box.get());
    // The box's rectangle in the view, 4 points wider to the right.
    EXPECT_EQ(editor->geometry(), QRect(100, 252, 204, 40));

    // A second box editing at the same time gets an editor of its own.
    FakeCanvas other;
    auto second = VRL_TextBox::create(nullptr, QRectF(10, 10, 50, 20), QStringLiteral("x"));
    second->startEditingWithEvent(nullptr, &other);
    EXPECT_NE(other.edited, editor);
    second->endEditing();

    QTextCursor c(box->text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" world"));
    EXPECT_EQ(box->plainText(), QStringLiteral("Hello world"));

    box->endEditing();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(canvas.box, nullptr);
    EXPECT_EQ(canvas.edited, nullptr);
    EXPECT_NE(editor->document(), box->text());
    EXPECT_FALSE(editor->owner());
    EXPECT_EQ(box->plainText(), QStringLiteral("Hello world"));

    // The shared editor is free again.
    FakeCanvas third;
    second->startEditingWithEvent(nullptr, &third);
    EXPECT_EQ(third.edited, VRL_TextBoxEditor::sharedEditor());
    second->endEditing();
}

TEST(TextBox, GrowingWhileTypingKeepsTheTopEdge)
{
    FakeCanvas canvas;
    auto box = VRL_TextBox::create(
        nullptr, QRectF(100, 500, 10, 10), QStringLiteral("a"), QFont(QStringLiteral("DejaVu Sans"), 12));
    box->setFixedSize(false);
    box->startEditingWithEvent(nullptr, &canvas);
    const double top = box->bounds().y() + box->bounds().height();
    QTextCursor c(box->text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\nanother line of text"));
    EXPECT_NEAR(box->bounds().y() + box->bounds().height(), top, 1e-6);
    EXPECT_GT(box->bounds().height(), 20);
    EXPECT_GT(box->bounds().width(), 50);
    // The editor shows all of the text as it grows: no scroll bar takes the
    // room of the text (a new box starts no taller than one line).
    auto* editor = qobject_cast<VRL_TextBoxEditor*>(canvas.edited);
    ASSERT_TRUE(editor);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisibleTo(editor));
    EXPECT_FALSE(editor->verticalScrollBar()->isVisibleTo(editor));
    EXPECT_GE(editor->viewport()->height() + 1, int(editor->document()->size().height()));
    box->endEditing();
}

TEST(TextBox, ScriptingProperties)
{
    auto box = VRL_TextBox::create(nullptr, QRectF(0, 0, 100, 100), QStringLiteral("abc"));
    EXPECT_EQ(box->scriptingText(), QStringLiteral("abc"));
    EXPECT_EQ(box->scriptingTextAlignment(), QStringLiteral("Natl"));
    box->setScriptingTextAlignment(QStringLiteral("Cent"));
    EXPECT_EQ(box->scriptingTextAlignment(), QStringLiteral("Cent"));
    box->setScriptingTextAlignment(QStringLiteral("Rigt"));
    EXPECT_EQ(box->scriptingTextAlignment(), QStringLiteral("Rigt"));
    box->setScriptingTextAlignment(QStringLiteral("????"));
    EXPECT_EQ(box->scriptingTextAlignment(), QStringLiteral("Natl"));
    box->setScriptingLineSpacing(4);
    EXPECT_EQ(box->scriptingLineSpacing(), 4);
    box->setScriptingText(QStringLiteral("new"));
    EXPECT_EQ(box->plainText(), QStringLiteral("new"));
    box->setScriptingText(QString(), true); // none: ignored
    EXPECT_EQ(box->plainText(), QStringLiteral("new"));
}
