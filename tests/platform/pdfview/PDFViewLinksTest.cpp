// The page view's links, actions, areas of interest, cursors and context menu,
// headless, with the desktop replaced by a recorder.
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFView.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/Workspace.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include <gtest/gtest.h>

using namespace plat;

namespace {

// Pages with a line of text at (72, 100) from the top; links are added by the tests.
std::shared_ptr<PDFDocument> textDoc(int pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    // At 72 dpi one painter unit is one point, so the text baseline lies 100 points below the top
    // edge, which is y = 792 - 100 = 692 in user space.
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(12);
    p.setFont(f);
    for (int i = 0; i < pages; ++i) {
        // The writer opens with its first page ready, so a new one is started from the second pass
        // on; calling this for i = 0 would put a blank page in front and shift every index.
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 100), QStringLiteral("linked text page%1").arg(i + 1));
    }
    // Ending the painter finishes the PDF, so it has to come before the bytes are parsed.
    p.end();
    return PDFDocument::fromData(bytes);
}

// Stands in for the desktop: it keeps each address it is handed and reports success, so a test can
// compare the list without launching a browser or mail program.
struct FakeDesktop : WorkspaceService
{
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// Records what the view asks of its delegate.
struct RecordingDelegate : PDFViewDelegate
{
    // Returning true claims the action as handled; the remote link test relies on this to expect
    // that the user is not asked as well.
    bool openPDFForRemoteGoToAction(PDFView&, const PDFActionRemoteGoTo& action) override
    {
        remote << action.url();
        remotePages << action.pageIndex();
        return true;
    }
    // Counts the call and answers true in one expression, since the count is above zero once it
    // has been incremented.
    bool performPrint(PDFView&) override { return ++prints > 0; }
    bool performFind(PDFView&) override { return ++finds > 0; }
    QList<QUrl> remote;
    QList<qint64> remotePages;
    int prints = 0;
    int finds = 0;
};

// Records the hooks and can ignore go-to links, as the canvas does.
class HookView : public PDFView
{
public:
    int areaOfInterestForMouse(const QMouseEvent& event) override
    {
        // The base class decides the answer; the override notes it next to the event's position,
        // so a test can check what was asked and what came back.
        const int area = PDFView::areaOfInterestForMouse(event);
        askedAt << event.position();
        areas << area;
        return area;
    }
    void setCursorForAreaOfInterest(int area) override
    {
        cursorAreas << area;
        PDFView::setCursorForAreaOfInterest(area);
    }
    void goToDestination(const PDFDestination& d) override
    {
        // Counted before the check of ignoreLinks, so that a call which was ignored can be told
        // from one that was not made.
        ++goToCalls;
        if (!ignoreLinks)
            PDFView::goToDestination(d);
    }
    QList<QPointF> askedAt;
    QList<int> areas;
    QList<int> cursorAreas;
    int goToCalls = 0;
    bool ignoreLinks = false;
};

// Spans x 72 to 192 and y 500 to 540, with its centre at (132, 520); the text baseline is at y =
// 692.
const QRectF kLinkRect(72, 500, 120, 40); // user space, away from the text

struct LinksFixture : ::testing::Test
{
    // Installs the recorder and the confirmer in the shared Workspace before the view exists, then
    // opens a four-page document on page 0. The Workspace outlives the fixture, so TearDown has to
    // undo both.
    void SetUp() override
    {
        desktop = std::make_shared<FakeDesktop>();
        Workspace::shared()->setService(desktop);
        // Answers at once from the agree flag instead of showing a dialog, so a test can check the
        // outcome right after the click. The lambda captures the fixture and must not stay
        // installed after it is gone.
        Workspace::shared()->setConfirmer(
            [this](const QUrl& url, QWidget*, std::function<void(bool)> answer) {
                asked << url;
                answer(agree);
            });
        view = std::make_unique<HookView>();
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        doc = textDoc(4);
        ASSERT_TRUE(doc);
        view->setDocument(doc);
        // At 0.5 a page of 612 x 792 points takes 306 x 396 pixels, so the whole page fits in the
        // 800 x 600 window and the points used by the tests are within reach.
        view->setScaleFactor(0.5);
        view->goToPage(doc->pageAtIndex(0));
    }
    void TearDown() override
    {
        // The view goes first, while the service and confirmer it may call are still in place.
        view.reset();
        Workspace::shared()->setService(nullptr);
        Workspace::shared()->setConfirmer(nullptr);
    }
    std::shared_ptr<PDFPage> page(int i) { return doc->pageAtIndex(i); }
    // The link comes without a target. The caller sets a destination, an address or an action
    // through the returned pointer, and can change it later, as the address test does for each of
    // its cases.
    std::shared_ptr<PDFAnnotationLink> addLink(int pageIndex, const QRectF& rect = kLinkRect)
    {
        auto link = std::make_shared<PDFAnnotationLink>(rect);
        page(pageIndex)->addAnnotation(link);
        return link;
    }
    // Converted anew on each call because scrolling, zoom and display mode all move the link in
    // the viewport; a point kept across such a change may miss it.
    QPointF linkPoint(int pageIndex = 0, const QRectF& rect = kLinkRect)
    {
        return view->convertPointFromPage(rect.center(), *page(pageIndex));
    }
    // Delivers the event directly to the viewport and returns once it is handled, so no event loop
    // is needed. The last argument is the set of buttons held after the event: a press names the
    // left button twice, a release passes none there.
    void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* vp = view->viewport();
        QMouseEvent ev(type, pos, vp->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    }
    void click(QPointF pos)
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    // With no button held the move counts as hovering rather than as a drag.
    void hover(QPointF pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }

    std::shared_ptr<FakeDesktop> desktop;
    QList<QUrl> asked;
    bool agree = false;
    std::unique_ptr<HookView> view;
    std::shared_ptr<PDFDocument> doc;
};

// Lists the menu in order with "-" for each separator, so one comparison covers items, order and
// grouping.
QStringList commandsOf(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : MenuItemState::command(a));
    return out;
}

// Finds the first item with both the command and the tag, or null. The tag tells apart items that
// share a command, such as the four changeDisplayMode entries, each tagged with its mode.
QAction* actionFor(const QMenu* menu, const QString& command, int tag = 0)
{
    for (QAction* a : menu->actions())
        if (MenuItemState::command(a) == command && MenuItemState::tag(a) == tag)
            return a;
    return nullptr;
}

} // namespace

TEST_F(LinksFixture, GoToLinkNavigatesOnReleaseOverTheLink)
{
    addLink(0)->setDestination(PDFDestination(page(2), QPointF(0, 700)));
    click(linkPoint());
    EXPECT_EQ(view->currentPage(), page(2));
    EXPECT_TRUE(view->canGoBack());
    // The press on the link must not have begun a text selection.
    EXPECT_TRUE(view->currentSelection().isEmpty());

    // Pressing on the link and releasing elsewhere follows nothing.
    view->goToPage(page(0));
    // Half the link's height is 10 pixels at this scale, so moving 150 pixels down leaves the link
    // but stays on page 0: the centre is 136 pixels below the page's top, and 136 + 150 = 286 of
    // 396.
    const QPointF at = linkPoint();
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPointF(0, 150), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPointF(0, 150), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->currentPage(), page(0));

    // A subclass that ignores links sees the call and stays.
    view->ignoreLinks = true;
    // The earlier steps have already raised the counter, so the difference is what counts.
    const int calls = view->goToCalls;
    click(linkPoint());
    EXPECT_EQ(view->goToCalls, calls + 1);
    EXPECT_EQ(view->currentPage(), page(0));
}

// Web and mail addresses open at once; anything else only after the user agrees.
TEST_F(LinksFixture, WebMailAndOtherAddressesGoThroughTheDesktop)
{
    // asks says whether the confirmer should be consulted, agree is the answer it gives, and opens
    // is whether the address should reach the desktop. The two file addresses get opposite
    // answers, which shows that the answer decides and not the scheme alone.
    struct Case
    {
        const char* url;
        bool asks;
        bool agree;
        bool opens;
    } cases[] = {
        { "https://example.org/a?b=c", false, false, true },
        { "http://example.org/", false, false, true },
        { "mailto:someone@example.org", false, false, true },
        { "file:///etc/passwd", true, false, false },
        { "file:///tmp/some.txt", true, true, true },
        { "ftp://example.org/x", true, false, false },
        { "javascript:alert(1)", true, false, false },
    };
    auto link = addLink(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        link->setURL(url);
        // Both records grow with each click, so they are emptied to let every case be judged by
        // itself.
        desktop->opened.clear();
        asked.clear();
        agree = c.agree;
        click(linkPoint());
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        // Comparing whole lists catches an altered address and a second opening as well as a
        // missing one.
        EXPECT_EQ(desktop->opened, c.opens ? QList<QUrl> { url } : QList<QUrl> {});
        EXPECT_EQ(view->currentPage(), page(0));
    }
}

TEST_F(LinksFixture, RemoteLinksGoToTheDelegateElseTheDesktopAsks)
{
    auto link = addLink(0);
    link->setMouseUpAction(
        std::make_shared<PDFActionRemoteGoTo>(2, QPointF(10, 20), QUrl::fromLocalFile("/tmp/other.pdf")));
    RecordingDelegate delegate;
    // The delegate lives on the test's stack while the view lasts until TearDown, so it is
    // detached again further down.
    view->setDelegate(&delegate);
    click(linkPoint());
    ASSERT_EQ(delegate.remote.size(), 1);
    EXPECT_EQ(delegate.remote[0], QUrl::fromLocalFile("/tmp/other.pdf"));
    EXPECT_EQ(delegate.remotePages[0], 2);
    EXPECT_TRUE(asked.isEmpty());

    // With no delegate to take the action, its file address goes through the confirmer; the
    // refusal keeps it from the desktop.
    view->setDelegate(nullptr);
    agree = false;
    click(linkPoint());
    EXPECT_EQ(asked, QList<QUrl> { QUrl::fromLocalFile("/tmp/other.pdf") });
    EXPECT_TRUE(desktop->opened.isEmpty());
}

TEST_F(LinksFixture, NamedActionsAndFormReset)
{
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    auto link = addLink(0);
    link->setMouseUpAction(std::make_shared<PDFActionNamed>(PDFActionNamed::NextPage));
    click(linkPoint());
    EXPECT_EQ(view->currentPage(), page(1));

    view->performAction(PDFActionNamed(PDFActionNamed::LastPage));
    EXPECT_EQ(view->currentPage(), page(3));
    // Going back follows the history, not the page order: the link led from page 0 to 1 and
    // LastPage to 3, so the step returns to 1 and not to 2.
    view->performAction(PDFActionNamed(PDFActionNamed::GoBack));
    EXPECT_EQ(view->currentPage(), page(1));
    const double scale = view->scaleFactor();
    view->performAction(PDFActionNamed(PDFActionNamed::ZoomIn));
    EXPECT_GT(view->scaleFactor(), scale);
    view->performAction(PDFActionNamed(PDFActionNamed::Print));
    view->performAction(PDFActionNamed(PDFActionNamed::Find));
    EXPECT_EQ(delegate.prints, 1);
    EXPECT_EQ(delegate.finds, 1);

    view->setDelegate(nullptr);
    // With no delegate, Find is announced by a signal instead. The spy must exist before the
    // action runs or it would miss it.
    QSignalSpy find(view.get(), &PDFView::findRequested);
    view->performAction(PDFActionNamed(PDFActionNamed::Find));
    EXPECT_EQ(find.count(), 1);

    // Reset form: the listed field is cleared, the other keeps its value.
    auto a = std::make_shared<PDFAnnotationTextWidget>(QRectF(72, 300, 200, 20));
    auto b = std::make_shared<PDFAnnotationTextWidget>(QRectF(72, 260, 200, 20));
    page(1)->addAnnotation(a);
    page(1)->addAnnotation(b);
    a->setFieldName(QStringLiteral("name"));
    b->setFieldName(QStringLiteral("city"));
    a->setStringValue(QStringLiteral("Ada"));
    b->setStringValue(QStringLiteral("Paris"));
    PDFActionResetForm reset;
    reset.setFields({ QStringLiteral("name") });
    view->performAction(reset);
    EXPECT_EQ(a->stringValue(), QString());
    EXPECT_EQ(b->stringValue(), QStringLiteral("Paris"));
    // An empty list means every field, so the city is cleared too; these fields were given no
    // default, which is why they end up empty.
    reset.setFields({});
    view->performAction(reset);
    EXPECT_EQ(b->stringValue(), QString());
}

namespace {

// A one-page form whose fields store defaults other than their values: text
// "name" (Ada, default Bob), check box "agree" (off, default on), choice
// "city" (Rome, default Paris), radio "size" (M on, default L).
QByteArray formWithDefaults()
{
    // Each object's number is its place in this list, counted from 1: the catalog is 1, the page
    // 3, the fields 4 to 7, the radio buttons 8 and 9, and the shared appearance 10. References
    // such as "7 0 R" depend on that order, so inserting an object means renumbering. The radio
    // group 7 has no rectangle and is listed among the form's fields, while its two buttons are
    // listed among the page's annotations.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /DV (Bob) /Rect [72 700 272 720] /P 3 0 "
        "R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /DV /Yes /Rect [72 660 92 "
        "680] /P 3 0 R "
        "/AP << /N << /Yes 10 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (city) /V (Rome) /DV (Paris) /Opt [(Paris) "
        "(Rome)] "
        "/Rect [72 620 272 640] /P 3 0 R >>",
        "<< /FT /Btn /Ff 49152 /T (size) /V /M /DV /L /Kids [8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /M /Rect [72 580 92 600] /P 3 0 R "
        "/AP << /N << /M 10 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /Off /Rect [100 580 120 600] /P 3 0 R "
        "/AP << /N << /L 10 0 R /Off 10 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
    };
    return plat::testing::rawPdf(objects);
}

} // namespace

// Resetting a form gives each field its stored default (text, check box,
// choice and radio group alike).
TEST_F(LinksFixture, ResetFormRestoresStoredDefaults)
{
    auto form = PDFDocument::fromData(formWithDefaults());
    ASSERT_TRUE(form);
    // Replaces the document in the view but not the fixture's doc, so page() and linkPoint() still
    // refer to the old one and the test reads its pages from form.
    view->setDocument(form);
    // Grouped by name because both radio buttons take "size" from their parent field. Each group
    // keeps the page's annotation order, which puts M before L.
    std::map<QString, std::vector<std::shared_ptr<PDFAnnotationWidget>>> fields;
    for (const auto& a : form->pageAtIndex(0)->annotations())
        if (auto w = std::dynamic_pointer_cast<PDFAnnotationWidget>(a))
            fields[w->fieldName()].push_back(w);
    // Five widgets give four names, as the two radio buttons share one.
    ASSERT_EQ(fields.size(), 4u);
    auto text = std::dynamic_pointer_cast<PDFAnnotationTextWidget>(fields["name"][0]);
    auto box = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(fields["agree"][0]);
    auto city = std::dynamic_pointer_cast<PDFAnnotationChoiceWidget>(fields["city"][0]);
    ASSERT_TRUE(text && box && city);
    ASSERT_EQ(fields["size"].size(), 2u);
    auto medium = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(fields["size"][0]);
    auto large = std::dynamic_pointer_cast<PDFAnnotationButtonWidget>(fields["size"][1]);
    ASSERT_TRUE(medium && large);
    // The starting values must differ from the defaults, or the reset below would prove nothing.
    ASSERT_EQ(text->stringValue(), QStringLiteral("Ada"));
    ASSERT_EQ(medium->state(), 1);

    // No fields are listed, so all of them are reset.
    view->performAction(PDFActionResetForm());
    EXPECT_EQ(text->stringValue(), QStringLiteral("Bob"));
    EXPECT_EQ(box->state(), 1);
    EXPECT_EQ(city->stringValue(), QStringLiteral("Paris"));
    // The group's default moves the mark from M to L, so both buttons have to change together.
    EXPECT_EQ(medium->state(), 0);
    EXPECT_EQ(large->state(), 1);
}

// The hooks get the mouse position and answer the right bits; the cursor follows.
TEST_F(LinksFixture, AreaOfInterestAndCursorHooks)
{
    addLink(0)->setURL(QUrl(QStringLiteral("https://example.org")));
    auto p0 = page(0);
    // Ensures that the character at index 2, used for the next point, exists.
    ASSERT_GT(p0->numberOfCharacters(), 3);
    const QPointF onText = view->convertPointFromPage(p0->characterBoundsAtIndex(2).center(), *p0);
    const QPointF onLink = linkPoint();
    // Clear of the link, which ends at x = 192, and of the text near y = 692, so nothing but the
    // page itself is under it.
    const QPointF onPaper = view->convertPointFromPage(QPointF(400, 150), *p0);
    const QRectF pageRect = view->pageRectInView(*p0);
    const QPointF offPage(pageRect.left() - 20, pageRect.center().y());
    // A point left of the viewport would not be a fair test of the area beside the page.
    ASSERT_GE(offPage.x(), 0);

    // The area is a combination of bits: over the link, the page, annotation and link bits are all
    // expected together, and the cursor follows from them.
    struct Case
    {
        QPointF at;
        int area;
        Qt::CursorShape cursor;
    } cases[] = {
        { onText, PDFPageArea | PDFTextArea, Qt::IBeamCursor },
        { onLink, PDFPageArea | PDFAnnotationArea | PDFLinkArea, Qt::PointingHandCursor },
        { onPaper, PDFPageArea, Qt::ArrowCursor },
        { offPage, PDFNoArea, Qt::ArrowCursor },
    };
    for (const Case& c : cases) {
        view->askedAt.clear();
        view->cursorAreas.clear();
        hover(c.at);
        // One move asks the hook once, with the position unchanged.
        ASSERT_EQ(view->askedAt.size(), 1);
        EXPECT_EQ(view->askedAt[0], c.at);
        // The list of areas is not emptied between cases, so the latest entry is the one to
        // compare.
        EXPECT_EQ(view->areas.back(), c.area);
        EXPECT_EQ(view->cursorAreas, QList<int> { c.area });
        EXPECT_EQ(view->viewport()->cursor().shape(), c.cursor);
        EXPECT_EQ(view->areaOfInterestAtPoint(c.at), c.area);
    }
    // A hidden link is not there.
    page(0)->annotations().front()->setShouldDisplay(false);
    // The page has no other annotation, so hiding the link takes away both the annotation and the
    // link bit and leaves the page alone.
    EXPECT_EQ(view->areaOfInterestAtPoint(onLink), PDFPageArea);
}

TEST_F(LinksFixture, ContextMenuContentsFollowTheViewState)
{
    // The caller owns the menu; each later reset deletes the previous one.
    std::unique_ptr<QMenu> menu(view->menuForEvent(view->convertPointFromPage(QPointF(400, 150), *page(0))));
    const QStringList expected = { "copy", "-", "toggleAutoScales", "zoomIn", "zoomOut", "zoomToActualSize",
        "-", "changeDisplayMode", "changeDisplayMode", "changeDisplayMode", "changeDisplayMode", "-",
        "goToNextPage", "goToPreviousPage" };
    EXPECT_EQ(commandsOf(menu.get()), expected);
    // Nothing is selected yet, so there is nothing to copy, and page 0 has no page before it.
    EXPECT_FALSE(actionFor(menu.get(), "copy")->isEnabled());
    EXPECT_FALSE(actionFor(menu.get(), "goToPreviousPage")->isEnabled());
    EXPECT_TRUE(actionFor(menu.get(), "goToNextPage")->isEnabled());
    EXPECT_TRUE(
        actionFor(menu.get(), "changeDisplayMode", int(PDFDisplayMode::SinglePageContinuous))->isChecked());
    EXPECT_FALSE(actionFor(menu.get(), "changeDisplayMode", int(PDFDisplayMode::TwoUp))->isChecked());
    EXPECT_FALSE(actionFor(menu.get(), "toggleAutoScales")->isChecked());

    // Choosing items acts on the view.
    actionFor(menu.get(), "changeDisplayMode", int(PDFDisplayMode::TwoUp))->trigger();
    EXPECT_EQ(view->displayMode(), PDFDisplayMode::TwoUp);
    actionFor(menu.get(), "toggleAutoScales")->trigger();
    EXPECT_TRUE(view->autoScales());

    view->selectAll();
    // A new menu is built to show the changed state: the selection, the two-up mode and automatic
    // scaling.
    menu.reset(view->menuForEvent(QPointF(5, 5)));
    EXPECT_TRUE(actionFor(menu.get(), "copy")->isEnabled());
    EXPECT_TRUE(actionFor(menu.get(), "changeDisplayMode", int(PDFDisplayMode::TwoUp))->isChecked());
    EXPECT_TRUE(actionFor(menu.get(), "toggleAutoScales")->isChecked());

    // Over a web link the menu starts with the link's items.
    view->setDisplayMode(PDFDisplayMode::SinglePageContinuous);
    // Brings page 0 back into sight so that the link's point, converted below, lies on it.
    view->goToPage(page(0));
    addLink(0)->setURL(QUrl(QStringLiteral("https://example.org/x")));
    menu.reset(view->menuForEvent(linkPoint()));
    // The link's two items and a separator come before the usual menu, so comparing its first four
    // entries is enough.
    EXPECT_EQ(commandsOf(menu.get()).mid(0, 4), (QStringList { "openLink", "copyLink", "-", "copy" }));
    actionFor(menu.get(), "openLink")->trigger();
    EXPECT_EQ(desktop->opened, QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")) });

    // Without a document everything is off.
    view->setDocument(nullptr);
    menu.reset(view->menuForEvent(QPointF(5, 5)));
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << MenuItemState::command(a).toStdString();
        }
    }
}

// A change of the annotations renders the page again; the old image stays meanwhile.
TEST_F(LinksFixture, AnnotationChangesRenderThePageAgain)
{
    // Waits until the first image is in the cache; otherwise the end of that first render could
    // pass for the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->pendingRenders() == 0 && view->cacheCost() > 0; }, 20000));
    QSignalSpy rendered(view.get(), &PDFView::renderFinished);
    view->annotationsChangedOnPage(page(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rendered.count() > 0; }, 20000));
    // An image is still held once the new render has arrived.
    EXPECT_GT(view->cacheCost(), 0);

    // Redrawing part of the view asks for no new render.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->pendingRenders() == 0; }, 20000));
    rendered.clear();
    view->setNeedsDisplayInRect(QRectF(0, 0, 50, 50));
    // Lets the requested repaint run, so the check below sees whether it asked for a render.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->pendingRenders(), 0);
}
