// Filling in a form on the page view with the mouse and the keyboard, each
// change one undoable step, headless on the small form of every field kind.
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/pdfview/PDFView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FormFixture.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace plat;

namespace {

class PDFFormFilling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc = PDFDocument::fromData(plat::testing::formPdf());
        ASSERT_TRUE(doc);
        view.resize(900, 900);
        view.setDisplayMode(PDFDisplayMode::SinglePageContinuous);
        view.setDocument(doc);
        view.setScaleFactor(1.5);
        view.setUndoManager(&undo);
        view.show();
        ASSERT_TRUE(EventPump::until([&] { return view.isVisible(); }));
        EventPump::endEvent();
    }
    template <class T = PDFAnnotationWidget>
    std::shared_ptr<T> field(const QString& name, const QString& on = {})
    {
        for (int i = 0; i < doc->pageCount(); ++i)
            for (const auto& a : doc->pageAtIndex(i)->annotations()) {
                auto w = std::dynamic_pointer_cast<T>(a);
                auto* b = dynamic_cast<PDFAnnotationButtonWidget*>(a.get());
                if (w && w->fieldName() == name && (on.isEmpty() || (b && b->onStateValue() == on)))
                    return w;
            }
        return nullptr;
    }
    QPoint centreOf(const std::shared_ptr<PDFAnnotationWidget>& w)
    {
        view.goToRect(w->bounds(), w->page());
        return view.convertPointFromPage(w->bounds().center(), *w->page()).toPoint();
    }
    void click(const QString& name, const QString& on = {})
    {
        auto w = field(name, on);
        ASSERT_TRUE(w) << name.toStdString();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(w));
        EventPump::endEvent();
    }
    QWidget* editor() const { return view.formFiller().editor(); }
    QString text(const QString& name) { return field<PDFAnnotationTextWidget>(name)->stringValue(); }
    int state(const QString& name, const QString& on = {})
    {
        return field<PDFAnnotationButtonWidget>(name, on)->state();
    }
    QStringList selected(const QString& name)
    {
        return field<PDFAnnotationChoiceWidget>(name)->selectedValues();
    }

    std::shared_ptr<PDFDocument> doc;
    PDFView view;
    UndoManager undo;
};

} // namespace

// A click opens the editor over the field in its font, size and colour with
// the stored value; typing and Return is one step; Escape drops the typing.
TEST_F(PDFFormFilling, TypingIntoATextFieldIsOneUndoableStep)
{
    click(QStringLiteral("name"));
    auto* line = qobject_cast<QLineEdit*>(editor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("Bob"));
    EXPECT_EQ(line->font().pixelSize(), 18); // 12 pt at 150 %
    EXPECT_EQ(line->palette().color(QPalette::Text), QColor(0, 0, 255));
    const QRect expected
        = view.convertRectFromPage(field(QStringLiteral("name"))->bounds(), *doc->pageAtIndex(0))
              .toAlignedRect();
    EXPECT_EQ(line->geometry(), expected);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Alice"));
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Bob")); // nothing written while typing
    QTest::keyClick(line, Qt::Key_Return);
    EventPump::endEvent();
    EXPECT_FALSE(editor());
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Alice"));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Edit annotation"));

    click(QStringLiteral("name"));
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor()));
    QTest::keyClicks(editor(), QStringLiteral("zzz"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EventPump::endEvent();
    EXPECT_FALSE(editor());
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Alice"));

    undo.undo();
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Bob"));
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Alice"));

    // A multi-line field takes Return as a new line; the password field masks.
    click(QStringLiteral("notes"));
    auto* lines = qobject_cast<QPlainTextEdit*>(editor());
    ASSERT_TRUE(lines);
    QTest::keyClick(lines, Qt::Key_Return);
    QTest::keyClicks(lines, QStringLiteral("two"));
    click(QStringLiteral("pin")); // leaving the field keeps the typing
    EXPECT_EQ(text(QStringLiteral("notes")), QStringLiteral("line one\ntwo"));
    auto* pin = qobject_cast<QLineEdit*>(editor());
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pin, QStringLiteral("123456"));
    QTest::keyClick(pin, Qt::Key_Return);
    EXPECT_EQ(text(QStringLiteral("pin")), QStringLiteral("1234")); // at most 4
}

TEST_F(PDFFormFilling, CheckBoxesAndRadioButtonsToggle)
{
    click(QStringLiteral("agree"));
    EXPECT_EQ(state(QStringLiteral("agree")), 1);
    EXPECT_EQ(view.formFiller().focusedField(), field(QStringLiteral("agree")));
    EventPump::endEvent();
    QTest::keyClick(&view, Qt::Key_Space);
    EventPump::endEvent();
    EXPECT_EQ(state(QStringLiteral("agree")), 0);

    click(QStringLiteral("colour"), QStringLiteral("blue"));
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("blue")), 1);
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("red")), 0);
    // The group keeps one on.
    click(QStringLiteral("colour"), QStringLiteral("blue"));
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("blue")), 1);

    undo.undo();
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("red")), 1);
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("blue")), 0);
    undo.undo();
    EXPECT_EQ(state(QStringLiteral("agree")), 1);
    undo.undo();
    EXPECT_EQ(state(QStringLiteral("agree")), 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PDFFormFilling, ChoicesAndReadOnlyFields)
{
    click(QStringLiteral("size"));
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_TRUE(combo);
    combo->hidePopup();
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Medium"));
    QTest::keyClick(combo, Qt::Key_Down);
    EventPump::endEvent();
    EXPECT_EQ(selected(QStringLiteral("size")), QStringList { "l" });
    // A typed text that is no option is the value.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("XXL"));
    // Tab leaves it for the list, which opens without picking anything (a
    // click there would pick the item under it).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EventPump::endEvent();
    EXPECT_EQ(selected(QStringLiteral("size")), QStringList { "XXL" });

    auto* list = qobject_cast<QListWidget*>(editor());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EventPump::endEvent();
    EXPECT_EQ(selected(QStringLiteral("fruit")), (QStringList { "Banana", "Cherry" }));
    undo.undo();
    EXPECT_EQ(selected(QStringLiteral("fruit")), QStringList { "Banana" });
    undo.undo();
    undo.undo();
    EXPECT_EQ(selected(QStringLiteral("size")), QStringList { "m" });

    // A read-only field opens nothing and keeps its value.
    click(QStringLiteral("locked"));
    EXPECT_FALSE(editor());
    EXPECT_FALSE(view.formFiller().focusedField());
    EXPECT_EQ(text(QStringLiteral("locked")), QStringLiteral("fixed"));
}

// Tab and Shift-Tab visit the fillable fields in the page's order (the
// read-only field and the push button are passed over), then the next page.
TEST_F(PDFFormFilling, TabMovesThroughTheFieldsAndPages)
{
    click(QStringLiteral("name"));
    const QStringList order { "notes", "agree", "colour", "colour", "size", "fruit", "pin", "city" };
    for (const QString& next : order) {
        QWidget* target = editor() ? editor() : static_cast<QWidget*>(&view);
        QTest::keyClick(target, Qt::Key_Tab);
        EventPump::endEvent();
        ASSERT_TRUE(view.formFiller().focusedField());
        EXPECT_EQ(view.formFiller().focusedField()->fieldName(), next);
    }
    EXPECT_EQ(view.currentPage(), doc->pageAtIndex(1));
    QTest::keyClick(editor(), Qt::Key_Tab, Qt::ShiftModifier);
    EventPump::endEvent();
    EXPECT_EQ(view.formFiller().focusedField()->fieldName(), QStringLiteral("pin"));
    // Escape leaves the form.
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(view.formFiller().focusedField());
}

// The push button's reset-form action gives every field its default back in
// one step, and undo brings the filled values back.
TEST_F(PDFFormFilling, ResetButtonResetsTheFormInOneStep)
{
    click(QStringLiteral("name"));
    QTest::keyClicks(editor(), QStringLiteral("ny"));
    QTest::keyClick(editor(), Qt::Key_Return);
    click(QStringLiteral("agree"));
    click(QStringLiteral("colour"), QStringLiteral("blue"));
    EventPump::endEvent();
    ASSERT_EQ(text(QStringLiteral("name")), QStringLiteral("Bobny"));

    click(QStringLiteral("reset"));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Reset Form"));
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Bob"));
    EXPECT_EQ(text(QStringLiteral("notes")), QString());
    EXPECT_EQ(state(QStringLiteral("agree")), 0);
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("red")), 1);
    EXPECT_EQ(selected(QStringLiteral("size")), QStringList { "s" });
    EXPECT_EQ(selected(QStringLiteral("fruit")), QStringList {});
    EXPECT_EQ(text(QStringLiteral("locked")), QString()); // a reset reaches read-only fields too

    undo.undo();
    EXPECT_EQ(text(QStringLiteral("name")), QStringLiteral("Bobny"));
    EXPECT_EQ(text(QStringLiteral("notes")), QStringLiteral("line one"));
    EXPECT_EQ(state(QStringLiteral("agree")), 1);
    EXPECT_EQ(state(QStringLiteral("colour"), QStringLiteral("blue")), 1);
    EXPECT_EQ(selected(QStringLiteral("fruit")), QStringList { "Banana" });
    EXPECT_EQ(text(QStringLiteral("locked")), QStringLiteral("fixed"));
}

// The editor covers its field at every zoom and rotation.
TEST_F(PDFFormFilling, TheEditorFollowsZoomAndRotation)
{
    doc->pageAtIndex(0)->setRotation(90);
    view.layoutDocumentView();
    view.setScaleFactor(2.0);
    EventPump::endEvent();
    click(QStringLiteral("name"));
    ASSERT_TRUE(editor());
    auto name = field(QStringLiteral("name"));
    // The page turned a quarter clockwise turns the field's text the same way.
    QWidget* shown = view.formFiller().editorFrame();
    ASSERT_TRUE(shown);
    auto* proxy = editor()->graphicsProxyWidget();
    EXPECT_EQ(proxy ? int(proxy->rotation()) : 0, 90);
    EXPECT_EQ(shown->geometry(), view.convertRectFromPage(name->bounds(), *name->page()).toAlignedRect());
    view.setScaleFactor(1.0);
    EventPump::endEvent();
    view.viewport()->repaint();
    EXPECT_EQ(shown->geometry(), view.convertRectFromPage(name->bounds(), *name->page()).toAlignedRect());
}

// A view closed while a turned text is being edited takes the frame and its
// editor with it; the filler meets the frame in its destruction and only lets
// it pass.
TEST_F(PDFFormFilling, AViewClosedDuringTurnedEditingTakesItsFrame)
{
    auto other = std::make_unique<PDFView>();
    other->resize(600, 600);
    other->setDocument(doc);
    other->show();
    ASSERT_TRUE(EventPump::until([&] { return other->isVisible(); }));
    doc->pageAtIndex(0)->setRotation(270);
    other->layoutDocumentView();
    EventPump::endEvent();
    auto name = field(QStringLiteral("name"));
    other->goToRect(name->bounds(), name->page());
    const QPoint at = other->convertPointFromPage(name->bounds().center(), *name->page()).toPoint();
    QTest::mouseClick(other->viewport(), Qt::LeftButton, {}, at);
    EventPump::endEvent();
    QPointer<QWidget> frame = other->formFiller().editorFrame();
    QPointer<QWidget> line = other->formFiller().editor();
    ASSERT_TRUE(frame && line);
    ASSERT_NE(frame.data(), line.data()) << "the text is edited turned";
    QTest::keyClicks(line, QStringLiteral("abc"));
    other.reset();
    EventPump::endEvent();
    EXPECT_FALSE(frame);
    EXPECT_FALSE(line);
}
