// The destination editor under the outline list, driven through the document
// window: the kind each target shows, the fields a selection fills, typing
// gathered into one change, the kind menu, the steppers, Get Destination,
// double click and Test, and the targets in the saved file.
#include "outlines/OutlineDestinationEditor.h"
#include "canvas/CanvasTypes.h"
#include "canvas/VRL_PDFView.h"
#include "foundation/PushbackMessenger.h"
#include "outlines/OutlineListModel.h"
#include "tests/outlines/OutlineWindow.h"

#include "platform/base/SystemSound.h"
#include "platform/pdf/PDFAction.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Workspace.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionFrame>

using namespace outlines_test;

namespace {

// The addresses handed to the desktop, and the questions asked first.
struct FakeDesktop : plat::WorkspaceService
{
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

class OutlineEditor : public OutlineList
{
protected:
    void SetUp() override
    {
        OutlineList::SetUp();
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        desktop = std::make_shared<FakeDesktop>();
        previous = plat::Workspace::shared()->service();
        plat::Workspace::shared()->setService(desktop);
        plat::Workspace::shared()->setConfirmer(
            [this](const QUrl& url, QWidget*, std::function<void(bool)> answer) {
                asked << url;
                answer(agree);
            });
    }
    void TearDown() override
    {
        plat::Workspace::shared()->setConfirmer({});
        plat::Workspace::shared()->setService(previous);
        OutlineList::TearDown();
        DocumentWindowController::setCanvasFactory({});
    }

    // The window's editor, its pane opened.
    VRL_OutlineDestinationEditor* editor() const
    {
        auto* e = window->window()->findChild<VRL_OutlineDestinationEditor*>();
        view->showDestinationEditor();
        EXPECT_TRUE(plat::EventPump::until([e] { return e && e->isVisible() && e->height() > 100; }));
        return e;
    }
    // An editor over the window's list whose typing waits for this clock.
    std::unique_ptr<VRL_OutlineDestinationEditor> editorWithClock()
    {
        return std::make_unique<VRL_OutlineDestinationEditor>(view, clock);
    }
    void type(QLineEdit* field, const QString& keys)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, keys);
    }
    QString undoName() const { return doc->undoManager()->undoActionName(); }

    std::shared_ptr<QPPushbackManualClock> clock = std::make_shared<QPPushbackManualClock>();
    std::shared_ptr<FakeDesktop> desktop;
    std::shared_ptr<plat::WorkspaceService> previous;
    QList<QUrl> asked;
    bool agree = false;
};

std::shared_ptr<plat::PDFAction> urlAction(const QString& url)
{
    return std::make_shared<plat::PDFActionURL>(QUrl(url));
}

} // namespace

TEST(OutlineEditorKinds, EachTargetShowsItsKind)
{
    struct Case
    {
        std::shared_ptr<plat::PDFAction> action;
        int kind;
    };
    const Case cases[] = {
        { std::make_shared<plat::PDFActionGoTo>(), VRL_OutlineDestinationEditor::LocalPDFPage },
        { urlAction("http://example.org/a"), VRL_OutlineDestinationEditor::WebAddress },
        { urlAction("https://example.org/a"), VRL_OutlineDestinationEditor::WebAddress },
        { urlAction("ftp://example.org/a"), VRL_OutlineDestinationEditor::WebAddress },
        { std::make_shared<plat::PDFActionURL>(QUrl::fromLocalFile("/tmp/a b.txt")),
            VRL_OutlineDestinationEditor::File },
        { urlAction("mailto:a@example.org"), VRL_OutlineDestinationEditor::EmailAddress },
        { urlAction("gopher://example.org/"), -1 },
        { std::make_shared<plat::PDFActionNamed>(plat::PDFActionNamed::NextPage), -1 },
        { std::make_shared<plat::PDFActionRemoteGoTo>(2, QPointF(1, 2), QUrl::fromLocalFile("/tmp/o.pdf")),
            -1 },
    };
    for (const Case& c : cases) {
        plat::PDFOutline o;
        o.setAction(c.action);
        EXPECT_EQ(VRL_OutlineDestinationEditor::kindFor(o), c.kind) << c.action->type().toStdString();
    }
    plat::PDFOutline none;
    EXPECT_EQ(VRL_OutlineDestinationEditor::kindFor(none), -1);
    EXPECT_EQ(VRL_OutlineDestinationEditor::urlForText("~/x.txt", VRL_OutlineDestinationEditor::File),
        QUrl::fromLocalFile(QDir::homePath() + "/x.txt"));
    EXPECT_FALSE(
        VRL_OutlineDestinationEditor::urlForText("  ", VRL_OutlineDestinationEditor::WebAddress).isValid());
    EXPECT_FALSE(VRL_OutlineDestinationEditor::urlForText("no url", VRL_OutlineDestinationEditor::WebAddress)
                     .isValid());
}

// Clicking a row fills the fields and goes to the page; addresses show in
// the address field with their kind.
TEST_F(OutlineEditor, SelectionFillsTheFields)
{
    open(5, "A@0 B@3 Web");
    find(doc.data(), "B")->setDestination(plat::PDFDestination(doc->objectInPagesAtIndex(2)));
    find(doc.data(), "Web")->setAction(urlAction("http://example.org/x%20y"));
    VRL_OutlineDestinationEditor* e = editor();
    ASSERT_TRUE(e) << "the window shows the editor";
    click("B");
    EXPECT_EQ(e->pageField()->text(), "3");
    EXPECT_EQ(e->xField()->text().toDouble(), 0);
    EXPECT_EQ(e->yField()->text().toDouble(), 0);
    EXPECT_EQ(e->zoomField()->text(), "0");
    EXPECT_EQ(e->kindMenu()->currentIndex(), VRL_OutlineDestinationEditor::LocalPDFPage);
    EXPECT_EQ(canvasPage(), 2);
    click("Web");
    EXPECT_EQ(e->kindMenu()->currentIndex(), VRL_OutlineDestinationEditor::WebAddress);
    EXPECT_EQ(e->urlField()->text(), "http://example.org/x y");
    EXPECT_TRUE(e->pageField()->text().isEmpty());
    EXPECT_TRUE(desktop->opened.isEmpty()) << "a selection opens nothing";

    // The list's context menu opens the editor's pane.
    ASSERT_TRUE(window->isShowingBookmarksEditor());
    window->toggleBookmarksEditorState();
    ASSERT_TRUE(plat::EventPump::until([this] { return !window->isShowingBookmarksEditor(); }));
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("editOutlineDestination"))
            a->trigger();
    EXPECT_TRUE(plat::EventPump::until([this] { return window->isShowingBookmarksEditor(); }));
    EXPECT_TRUE(e->isVisible());
}

// With Alt held while a selection changes, the assistant page view goes to
// the outline's page too; without it the assistant stays where it is.
TEST_F(OutlineEditor, AltTakesTheAssistantViewAlong)
{
    open(6, "A@1 B@4 C@2");
    plat::PDFView* assistant = window->assistantPreviewCanvas();
    ASSERT_TRUE(assistant);
    window->toggleCanvasSplitView();
    ASSERT_TRUE(plat::EventPump::until([&] { return assistant->isVisible() && assistant->document(); }));
    const auto assistantPage
        = [&] { return doc->sourcePDFDocument()->indexForPage(assistant->currentPage().get()); };
    const qint64 before = assistantPage();
    const auto clickWith = [&](const QString& label, Qt::KeyboardModifiers keys) {
        const QModelIndex i = row(label);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(i).center());
        plat::EventPump::endEvent();
    };
    clickWith(QStringLiteral("B"), Qt::NoModifier);
    EXPECT_EQ(canvasPage(), 4);
    EXPECT_EQ(assistantPage(), before);
    clickWith(QStringLiteral("C"), Qt::AltModifier);
    EXPECT_EQ(canvasPage(), 2);
    EXPECT_EQ(assistantPage(), 2);
}

// A burst of keys in the page field makes one change half a second after
// the last key; a page beyond the document changes nothing.
TEST_F(OutlineEditor, TypingIsGatheredIntoOneChange)
{
    open(20, "A@0 B@1");
    auto e = editorWithClock();
    click("A");
    const auto a = find(doc.data(), "A");
    doc->undoManager()->removeAllActions();
    type(e->pageField(), "12");
    clock->advance(0.3);
    EXPECT_EQ(indexOfDestinationPage(*a), 0) << "nothing before the burst ends";
    clock->advance(0.5);
    EXPECT_EQ(indexOfDestinationPage(*a), 11);
    EXPECT_EQ(undoName(), "Change outline target page");
    plat::EventPump::endEvent();
    type(e->xField(), "72");
    clock->advance(1);
    EXPECT_EQ(a->destination().point().x(), 72);
    EXPECT_EQ(undoName(), "Change outline target point");
    plat::EventPump::endEvent();
    type(e->pageField(), "25");
    clock->advance(1);
    EXPECT_EQ(indexOfDestinationPage(*a), 11);
    doc->undoManager()->undo();
    doc->undoManager()->undo();
    EXPECT_EQ(indexOfDestinationPage(*a), 0);
    EXPECT_FALSE(doc->undoManager()->canUndo()) << "one step per burst";
}

// The kind menu: Web Address keeps an address of the web and sets the
// placeholder otherwise (undo gives the page back); Local PDF Page keeps a
// page target; File and Email set their placeholders.
TEST_F(OutlineEditor, KindMenuSwitchesTheTarget)
{
    open(3, "A@2 Web");
    find(doc.data(), "Web")->setAction(urlAction("ftp://example.org/f"));
    VRL_OutlineDestinationEditor* e = editor();
    ASSERT_TRUE(e);
    const auto a = find(doc.data(), "A");
    click("Web");
    e->changeLinkType(VRL_OutlineDestinationEditor::WebAddress);
    EXPECT_EQ(e->urlField()->text(), "ftp://example.org/f");
    click("A");
    e->changeLinkType(VRL_OutlineDestinationEditor::LocalPDFPage);
    EXPECT_EQ(indexOfDestinationPage(*a), 2) << "a page target stays";
    e->changeLinkType(VRL_OutlineDestinationEditor::WebAddress);
    EXPECT_EQ(VRL_OutlineDestinationEditor::kindFor(*a), VRL_OutlineDestinationEditor::WebAddress);
    EXPECT_EQ(undoName(), "Set outline destination to web address");
    EXPECT_EQ(e->urlField()->text(), "http://www.example.com");
    plat::EventPump::endEvent();
    e->changeLinkType(VRL_OutlineDestinationEditor::EmailAddress);
    EXPECT_EQ(VRL_OutlineDestinationEditor::kindFor(*a), VRL_OutlineDestinationEditor::EmailAddress);
    plat::EventPump::endEvent();
    e->changeLinkType(VRL_OutlineDestinationEditor::File);
    EXPECT_EQ(e->urlField()->text(), QDir::homePath() + "/some.file");
    plat::EventPump::endEvent();
    doc->undoManager()->undo();
    doc->undoManager()->undo();
    doc->undoManager()->undo();
    EXPECT_EQ(indexOfDestinationPage(*a), 2);
    EXPECT_FALSE(a->action()) << "the page target as it was";
}

// Typing an address gives a URL action; an address field that makes no URL
// changes nothing. A remote go-to's page is undoable like the rest.
TEST_F(OutlineEditor, AddressesAndOtherFiles)
{
    open(3, "A@0 Other");
    const auto other = find(doc.data(), "Other");
    other->setAction(
        std::make_shared<plat::PDFActionRemoteGoTo>(0, QPointF(5, 6), QUrl::fromLocalFile("/tmp/o.pdf")));
    auto e = editorWithClock();
    click("A");
    e->changeLinkType(VRL_OutlineDestinationEditor::WebAddress);
    plat::EventPump::endEvent();
    type(e->urlField(), "http://example.org/new");
    // The burst of keys makes one change, once the typing pauses.
    clock->advance(1);
    EXPECT_EQ(find(doc.data(), "A")->action()->type(), "URI");
    EXPECT_EQ(undoName(), "Set outline destination to external file");
    type(e->urlField(), " ");
    clock->advance(1);
    EXPECT_EQ(std::dynamic_pointer_cast<plat::PDFActionURL>(find(doc.data(), "A")->action())->url(),
        QUrl("http://example.org/new"));

    click("Other");
    EXPECT_EQ(e->pageField()->text(), "1");
    EXPECT_EQ(e->urlField()->text(), "/tmp/o.pdf");
    plat::EventPump::endEvent();
    type(e->pageField(), "4");
    clock->advance(1);
    auto remote = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(other->action());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->pageIndex(), 3);
    EXPECT_EQ(remote->url(), QUrl::fromLocalFile("/tmp/o.pdf"));
    plat::EventPump::endEvent();
    doc->undoManager()->undo();
    remote = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(other->action());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->pageIndex(), 0);
}

// Steppers set one coordinate (-1: unspecified, shown as 0); Get
// Destination takes the page and point of the canvas's next click.
TEST_F(OutlineEditor, SteppersAndGetDestination)
{
    open(6, "A@0 B@1");
    VRL_OutlineDestinationEditor* e = editor();
    ASSERT_TRUE(e);
    const auto a = find(doc.data(), "A");
    click("A");
    e->stepTargetPointValue(VRL_OutlineDestinationEditor::XTag, 40);
    EXPECT_EQ(a->destination().point(), QPointF(40, 20));
    e->stepTargetPointValue(VRL_OutlineDestinationEditor::YTag, -1);
    EXPECT_TRUE(plat::PDFDestination::isUnspecified(a->destination().point().y()));
    EXPECT_EQ(e->yField()->text().toDouble(), 0);
    EXPECT_EQ(undoName(), "Change outline target point");

    auto* pdfView = qobject_cast<VRL_PDFView*>(canvas);
    ASSERT_TRUE(pdfView);
    QTest::mouseClick(e->getDestinationButton(), Qt::LeftButton);
    EXPECT_EQ(pdfView->obtainingLinkDestination(), VRLLinkDestinationCaptureOutline);
    click("B"); // the pick stays with the outline it started on
    QStringList sounds;
    const plat::SystemSound::Handler desktopSounds
        = plat::SystemSound::setHandler([&](const QString& name) { sounds << name; });
    emit pdfView->linkDestinationCaptured(
        VRLLinkDestinationCaptureOutline, QPointF(100, 200), doc->objectInPagesAtIndex(4));
    plat::SystemSound::setHandler(desktopSounds);
    EXPECT_EQ(sounds, QStringList { QStringLiteral("Tink") });
    EXPECT_EQ(indexOfDestinationPage(*a), 4);
    EXPECT_EQ(a->destination().point(), QPointF(100, 200));
    EXPECT_EQ(indexOfDestinationPage(*find(doc.data(), "B")), 1);
    EXPECT_EQ(undoName(), "Set outline destination");
    EXPECT_FALSE(e->isGettingDestination());
}

// The coordinates show whole in their fields at the list's usual width: a
// clipped field showed the end of "247.72 mm" as "772 mm".
TEST_F(OutlineEditor, CoordinatesShowWholeInTheirFields)
{
    open(3, "A@0 B@2");
    find(doc.data(), "B")
        ->setDestination(plat::PDFDestination(doc->objectInPagesAtIndex(1), QPointF(-123.456, 787.354)));
    VRL_OutlineDestinationEditor* e = editor();
    ASSERT_TRUE(e);
    click("B");
    for (QLineEdit* field : { e->xField(), e->yField() }) {
        SCOPED_TRACE(field->objectName().toStdString());
        ASSERT_GE(field->text().size(), 7) << field->text().toStdString();
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect inside = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), inside.width() - 4)
            << field->text().toStdString() << " in a field " << field->width() << " wide";
    }
}

// Double click and Return follow the target: a page, a web address at once,
// a file only after the user agreed, a script never.
TEST_F(OutlineEditor, ActivationOpensAddressesAndFilesAfterAsking)
{
    open(3, "A@2 Web File");
    find(doc.data(), "Web")->setAction(urlAction("https://example.org/"));
    find(doc.data(), "File")
        ->setAction(std::make_shared<plat::PDFActionURL>(QUrl::fromLocalFile("/bin/true")));
    VRL_OutlineDestinationEditor* e = editor();
    ASSERT_TRUE(e);
    click("File");
    EXPECT_TRUE(asked.isEmpty());
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(asked, QList<QUrl>({ QUrl::fromLocalFile("/bin/true") }));
    EXPECT_TRUE(desktop->opened.isEmpty()) << "refused by the user";
    agree = true;
    QTest::mouseClick(e->testButton(), Qt::LeftButton);
    EXPECT_EQ(desktop->opened, QList<QUrl>({ QUrl::fromLocalFile("/bin/true") }));
    click("Web");
    const QModelIndex web = row("Web");
    int activated = 0;
    QObject::connect(view, &QAbstractItemView::activated, [&] { ++activated; });
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(web).center());
    plat::EventPump::endEvent();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(desktop->opened.value(1), QUrl("https://example.org/"));
    EXPECT_EQ(asked.size(), 2);
}

// What the editor sets is in the saved file, as other programs read it.
TEST_F(OutlineEditor, EditedTargetsAreSaved)
{
    open(4, "A@0 B@1");
    auto e = editorWithClock();
    click("A");
    type(e->pageField(), "3");
    clock->advance(1);
    click("B");
    e->changeLinkType(VRL_OutlineDestinationEditor::WebAddress);
    const QString path = files.path("edited.pdf");
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
    QProcess qpdf;
    qpdf.start("qpdf", { "--check", path });
    ASSERT_TRUE(qpdf.waitForFinished(20000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    QProcess mutool;
    mutool.start("mutool", { "show", path, "outline" });
    ASSERT_TRUE(mutool.waitForFinished(20000));
    const QString shown = QString::fromUtf8(mutool.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QRegularExpression("A\"?\\s+#page=3"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("http://www.example.com")) << shown.toStdString();
    auto reread = files.open(path);
    EXPECT_EQ(describe(reread.get(), true), "A@2 B");
}
