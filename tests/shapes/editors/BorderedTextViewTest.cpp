// The in-place text editor: Escape, focus loss and the focus ring.
#include "tests/model/AnnotationTestSupport.h"

#include "model/PageObject.h"
#include "shapes/editors/BorderedTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace annottest;

namespace {

// Drives the in-place text editor with key, focus and activation events and checks whom it
// informs. The editor has an owner object on a page, and through that page's document it reaches
// the delegate, which records the calls for the tests to compare. Events are delivered
// synchronously, so results can be read right after sending. The focus ring is observed through a
// redraw counter on the view.
class RibbonDelegate : public Delegate, public VRL_AnnotationRibbonHost
{
public:
    int selectedAnnotationRibbonSegment() const override { return selected; }
    void turnOffCurrentActionForSegment(int segment) override { turnedOff.push_back(segment); }
    // Keeps just the address, which is compared with the owner's later on.
    void endEditingTextBox(VRL_PageObject& o) override { ended.push_back(&o); }
    int selected = 2;
    std::vector<int> turnedOff;
    std::vector<VRL_PageObject*> ended;
};

// The smallest page object that can own an editor: it has fixed bounds and draws nothing.
class Box : public VRL_PageObject
{
public:
    std::shared_ptr<VRL_PageObject> copy() const override { return std::make_shared<Box>(); }
    void drawWithBox(plat::PageCanvas&, plat::PDFDisplayBox) override { }
    QRectF bounds() const override { return QRectF(0, 0, 10, 10); }
    void setStrokeStyle(unsigned) override { }
};

struct EndsEditing : TQBorderedTextViewDelegate
{
    void endEditing() override { ++calls; }
    int calls = 0;
};

struct Fixture
{
    // The links are made from the outside in: delegate to document, page into document, box onto
    // page, and then the box becomes the editor's owner.
    Fixture()
    {
        VRL_installClassSubstitution();
        pdf = std::make_shared<VRL_PDFDocument>();
        pdf->setDelegate(&delegate);
        pdf->insertPage(pdf->createPage(), 0);
        box->setPage(pdf->varnelPageAtIndex(0));
        view.setOwner(box);
        view.setPlainText(QStringLiteral("ab"));
    }
    // Runs before the members are destroyed, so the view and document go away with the delegate
    // already unlinked.
    ~Fixture() { pdf->setDelegate(nullptr); }
    void press(int key, const QString& text)
    {
        // The event may live on the stack because sendEvent() handles it before returning and does
        // not take ownership. The view needs no focus for this.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &e);
    }
    RibbonDelegate delegate;
    std::shared_ptr<VRL_PDFDocument> pdf;
    std::shared_ptr<Box> box = std::make_shared<Box>();
    TQBorderedTextView view { QRectF(0, 0, 200, 100) };
};

} // namespace

TEST(BorderedTextView, EscapeEndsEditingAndTurnsTheToolOff)
{
    Fixture f;
    EndsEditing ends;
    f.view.setTextDelegate(&ends);
    f.press(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(ends.calls, 1);
    // The 2 is the segment that the delegate reports as selected.
    EXPECT_EQ(f.delegate.turnedOff, std::vector<int> { 2 });
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("ab")) << "no Escape reaches the text";

    // Without a delegate editing is not ended, but the tool still goes off.
    f.view.setTextDelegate(nullptr);
    f.press(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(ends.calls, 1);
    EXPECT_EQ(f.delegate.turnedOff.size(), 2u);

    // A key whose characters are empty goes to the text view.
    QTextCursor c = f.view.textCursor();
    // The cursor starts at the front, so Right moves it to 1 and the x typed next lands between
    // the two letters.
    c.setPosition(0);
    f.view.setTextCursor(c);
    f.press(Qt::Key_Right, QString());
    EXPECT_EQ(f.view.textCursor().position(), 1);
    f.press(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("axb"));
}

TEST(BorderedTextView, LosingFocusEndsTheOwnersEditing)
{
    Fixture f;
    const int before = f.view.ringRedrawCount();
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(&f.view, &out);
    // Must stop the test on failure, since the next line reads the first entry.
    ASSERT_EQ(f.delegate.ended.size(), 1u);
    EXPECT_EQ(f.delegate.ended[0], f.box.get());
    EXPECT_GT(f.view.ringRedrawCount(), before);
    EXPECT_TRUE(f.view.acceptsFirstResponder());
}

TEST(BorderedTextView, WindowActivationRedrawsTheRingOfTheFocusedView)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* focused = new TQBorderedTextView(&window);
    auto* other = new TQBorderedTextView(&window);
    layout->addWidget(focused);
    layout->addWidget(other);
    window.show();
    focused->setFocus();
    // focusWidget() names the window's focus child even when the window itself is not active, so
    // the test does not depend on the window system activating it.
    ASSERT_EQ(window.focusWidget(), focused);
    // Read after showing and focusing, which may redraw the ring themselves.
    const int a = focused->ringRedrawCount(), b = other->ringRedrawCount();
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(focused, &change);
    QApplication::sendEvent(other, &change);
    EXPECT_EQ(focused->ringRedrawCount(), a + 1);
    // The unfocused view gets the same event but has no ring to update, so its counter stays put.
    EXPECT_EQ(other->ringRedrawCount(), b);
}
