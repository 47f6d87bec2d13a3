// The link inspector: its type and stepper tables, and edits closed as one
// step "Change link" on the canvas.
#include "inspectors/LinkAnnotationInspector.h"
#include "foundation/MetricsFormatter.h"
#include "model/AnnotationExtensions.h"
#include "platform/base/SystemSound.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Workspace.h"
#include "services/AppServices.h"
#include "tests/inspectors/InspectorTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace inspectors_test;

namespace {

// Builds a link that sits on no page, since the type is worked out from its action and address
// alone; `setUp` supplies those.
std::shared_ptr<plat::PDFAnnotationLink> linkWith(const std::function<void(plat::PDFAnnotationLink&)>& setUp)
{
    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(10, 10, 50, 20));
    setUp(*link);
    return link;
}

// Takes the place of the desktop: it notes each address and opens nothing. The answer true tells
// the caller that the opening worked.
class RecordingDesktop : public plat::WorkspaceService
{
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

class LinkInspector : public CanvasFixture
{
protected:
    // The link sits on the first page and leads to the point 50, 700 on the second, index 1; the
    // tests take their expected values from this. annotate() empties the undo list before the
    // destination is set, so it is emptied again here.
    std::shared_ptr<VRL_PDFAnnotationLink> localLink()
    {
        auto link = annotate<VRL_PDFAnnotationLink>(0, QRectF(100, 600, 80, 20));
        link->setDestination(plat::PDFDestination(page(1), QPointF(50, 700)));
        undo().removeAllActions();
        return link;
    }
};

} // namespace

TEST(LinkInspectorTables, TheTypeFollowsTheLinksActionOrAddress)
{
    const auto remote = std::make_shared<plat::PDFActionRemoteGoTo>();
    remote->setURL(QUrl::fromLocalFile(QStringLiteral("/tmp/other.pdf")));
    // Each row shapes a fresh link and names the type expected for it. A link with neither action
    // nor address counts as a local page, and an address without a scheme, such as notes/a.txt,
    // counts as a file.
    const struct
    {
        const char* what;
        std::function<void(plat::PDFAnnotationLink&)> setUp;
        int type;
    } cases[] = {
        { "nothing yet", [](plat::PDFAnnotationLink&) {}, VRL_LinkAnnotationInspector::LocalPDFPage },
        { "remote go-to", [&](plat::PDFAnnotationLink& l) { l.setMouseUpAction(remote); },
            VRL_LinkAnnotationInspector::RemotePDFPage },
        { "http", [](plat::PDFAnnotationLink& l) { l.setURL(QUrl(QStringLiteral("http://example.com/a"))); },
            VRL_LinkAnnotationInspector::WebAddress },
        { "ftp", [](plat::PDFAnnotationLink& l) { l.setURL(QUrl(QStringLiteral("ftp://example.com/a"))); },
            VRL_LinkAnnotationInspector::WebAddress },
        { "file URL",
            [](plat::PDFAnnotationLink& l) { l.setURL(QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))); },
            VRL_LinkAnnotationInspector::File },
        { "no scheme", [](plat::PDFAnnotationLink& l) { l.setURL(QUrl(QStringLiteral("notes/a.txt"))); },
            VRL_LinkAnnotationInspector::File },
        { "mailto",
            [](plat::PDFAnnotationLink& l) { l.setURL(QUrl(QStringLiteral("mailto:ann@example.com"))); },
            VRL_LinkAnnotationInspector::EmailAddress },
        { "https", [](plat::PDFAnnotationLink& l) { l.setURL(QUrl(QStringLiteral("https://example.com"))); },
            VRL_LinkAnnotationInspector::NoLinkType },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VRL_LinkAnnotationInspector::linkTypeFor(*linkWith(c.setUp)), c.type);
    }
}

TEST(LinkInspectorTables, SteppersAndFieldsMapTheUnspecifiedValue)
{
    // Stepper values are translated, not simply copied: 99999 gives 0, while 99998 and -1 give the
    // unspecified value. An ordinary 120 passes unchanged.
    EXPECT_EQ(VRL_LinkAnnotationInspector::coordinateForStepperValue(99999), 0);
    EXPECT_EQ(VRL_LinkAnnotationInspector::coordinateForStepperValue(99998), plat::PDFUnspecified);
    EXPECT_EQ(VRL_LinkAnnotationInspector::coordinateForStepperValue(-1), plat::PDFUnspecified);
    EXPECT_EQ(VRL_LinkAnnotationInspector::coordinateForStepperValue(120), 120);
    // Zero counts as unspecified here, unlike the stepper's mapping, which can yield a real 0.
    // Only values above zero, such as 7.5, are kept.
    EXPECT_EQ(VRL_LinkAnnotationInspector::specifiedOrUnspecified(0), plat::PDFUnspecified);
    EXPECT_EQ(VRL_LinkAnnotationInspector::specifiedOrUnspecified(-3), plat::PDFUnspecified);
    EXPECT_EQ(VRL_LinkAnnotationInspector::specifiedOrUnspecified(7.5), 7.5);
    // The tilde after the scheme stands for the home directory. The expected path is built with
    // QDir so that the test holds on any machine.
    EXPECT_EQ(VRL_LinkAnnotationInspector::expandedFilePath(QStringLiteral("file://~/a.pdf")),
        QDir::homePath() + QStringLiteral("/a.pdf"));
}

TEST_F(LinkInspector, ALocalLinkShowsItsPageAndClosesWithoutEditsRegisteringNothing)
{
    auto link = localLink();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->linkType(), VRL_LinkAnnotationInspector::LocalPDFPage);
    // The field counts pages from 1, so index 1 shows as 2.
    EXPECT_EQ(inspector->pageField()->text(), QStringLiteral("2"));
    EXPECT_EQ(inspector->xField()->text(), QStringLiteral("50"));
    EXPECT_TRUE(inspector->getDestinationButton()->isEnabled());
    EXPECT_TRUE(inspector->zoomField()->isEnabled());
    EXPECT_FALSE(inspector->urlField()->isEnabled());
    // localLink() sets no zoom, and the field shows that as 0. Closing must not take this 0 for a
    // typed zoom.
    EXPECT_EQ(inspector->zoomField()->text(), QStringLiteral("0"));
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);
}

TEST_F(LinkInspector, SwitchingToAWebAddressIsOneStepChangeLink)
{
    auto link = localLink();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    // The type is switched first, because the address field is disabled while the link leads to a
    // local page.
    inspector->chooseLinkType(VRL_LinkAnnotationInspector::WebAddress);
    inspector->urlField()->setText(QStringLiteral("http://example.org/page"));
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change link"));
    EXPECT_EQ(link->url(), QUrl(QStringLiteral("http://example.org/page")));
    // The address replaces the destination; the link must not keep both.
    EXPECT_FALSE(link->destination().page());
    // One undo has to remove the address and bring the destination back.
    undo().undo();
    EXPECT_TRUE(link->url().isEmpty());
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 1);
}

TEST_F(LinkInspector, APageOutsideTheDocumentIsRefused)
{
    auto link = localLink();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    plat::FakeBeep beep;
    // The document has three pages, so 9 is out of range. Setting the text only fills the field;
    // the number is judged when the inspector closes.
    inspector->pageField()->setText(QStringLiteral("9"));
    closeInspector();
    // The refusal is told by a single beep, and the link keeps its page without an undo step.
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(undo().undoCount(), 0);
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 1);
}

TEST_F(LinkInspector, APickOnThePageIsOneUndoStepAndClosingDisarmsACaptureStillWaiting)
{
    auto link = localLink();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    inspector->startGettingLinkDestination();
    EXPECT_EQ(canvas->obtainingLinkDestination(), int(VRLLinkDestinationCaptureInspector));
    // The next press falls on the canvas, outside the popover. The behaviour is switched so that
    // this press picks a point and does not dismiss the inspector.
    EXPECT_EQ(canvas->popover()->behavior(), plat::Popover::Behavior::ApplicationDefined);
    // The canvas hands its next press to the inspector.
    const QPointF at = canvas->pageRectInView(*page(0)).center();
    QStringList sounds;
    // setHandler() returns the handler it replaces. That one is put back right after the click,
    // since the lambda here refers to the local `sounds`.
    const plat::SystemSound::Handler desktopSounds
        = plat::SystemSound::setHandler([&](const QString& name) { sounds << name; });
    QMouseEvent press(QEvent::MouseButtonPress, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &press);
    // In a release event the left button is the cause but is no longer held, hence NoButton for
    // the state; the press above names it in both places.
    QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &release);
    plat::SystemSound::setHandler(desktopSounds);
    EXPECT_EQ(sounds, QStringList { QStringLiteral("Tink") });
    // One pick uses up the capture, so a later press is an ordinary one again.
    EXPECT_EQ(canvas->obtainingLinkDestination(), int(VRLLinkDestinationCaptureNone));
    EXPECT_EQ(inspector->pageField()->text(), QStringLiteral("1"));
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 0); // live
    closeInspector();
    // The pick had already changed the link, and closing turns it into the one step that the undo
    // below takes back.
    ASSERT_EQ(undo().undoCount(), 1);
    undo().undo();
    EXPECT_EQ(link->destination().page()->index(), 1);

    inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    // This time no pick follows. Closing has to disarm the canvas, or its next press would go to
    // an inspector that is gone.
    inspector->startGettingLinkDestination();
    closeInspector();
    EXPECT_EQ(canvas->obtainingLinkDestination(), int(VRLLinkDestinationCaptureNone));
}

TEST_F(LinkInspector, TestingAFileLinkAsksBeforeOpening)
{
    auto desktop = std::make_shared<RecordingDesktop>();
    QList<QUrl> asked;
    plat::Workspace::shared()->setService(desktop);
    // Refuses at once, within the call. The address must therefore have been asked about, while
    // the desktop must have opened nothing.
    plat::Workspace::shared()->setConfirmer([&](const QUrl& url, QWidget*, std::function<void(bool)> answer) {
        asked << url;
        answer(false);
    });
    auto link = localLink();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    inspector->chooseLinkType(VRL_LinkAnnotationInspector::File);
    inspector->urlField()->setText(path);
    inspector->testDestination();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(desktop->opened.isEmpty());
    closeInspector();
    // The workspace is shared with other tests, and the confirmer refers to the local `asked`, so
    // both are removed before the test ends.
    plat::Workspace::shared()->setService(nullptr);
    plat::Workspace::shared()->setConfirmer(nullptr);
}

TEST_F(LinkInspector, CoordinatesShowInThePreferredUnit)
{
    VRL_AppServices services;
    services.setupFormatters();
    ASSERT_TRUE(services.metricsFormatter());
    // The unit is chosen before the inspector opens, so its fields are filled in inches from the
    // start.
    services.metricsFormatter()->setDefaultUnitType(TQUnitInches);
    auto link = annotate<VRL_PDFAnnotationLink>(0, QRectF(100, 600, 80, 20));
    link->setDestination(plat::PDFDestination(page(1), QPointF(72, 720)));
    undo().removeAllActions();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    const QString inches = inspector->xField()->text();
    // The expected text comes from the formatter itself, so the test does not depend on how a
    // length is written out.
    EXPECT_EQ(inches, services.metricsFormatter()->stringForObjectValue(QVariant(72.0)));
    services.metricsFormatter()->setDefaultUnitType(TQUnitPoints);
    // The unit is changed first and announced second, so that whoever reacts to the notification
    // already finds the new one in the formatter.
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, nullptr);
    // Being different shows that the field was refreshed at all; the next check shows that the new
    // text is right.
    EXPECT_NE(inspector->xField()->text(), inches);
    EXPECT_EQ(inspector->xField()->text(), services.metricsFormatter()->stringForObjectValue(QVariant(72.0)));
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0); // the same point in another unit is no change

    inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    // The preferred unit is points by now, but the unit typed with the number wins: 2 inches of 72
    // points each make 144.
    inspector->xField()->setText(QStringLiteral("2 in"));
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_DOUBLE_EQ(link->destination().point().x(), 144);
}

// The link inspector signs nothing: a typed page changes the link and keeps
// its author while changes are to be stamped with the user's name.
TEST_F(LinkInspector, ATypedPageKeepsTheAuthor)
{
    auto& defaults = plat::UserDefaults::standard();
    // The preference has to be on for the test to mean anything: with it off, the author would
    // stay even if this inspector signed its changes.
    defaults.setBool(QString(VRL_UserNameStampAnnotationChangesKey), true);
    auto link = localLink();
    link->setUserName(QStringLiteral("Original Author"));
    undo().removeAllActions();
    auto* inspector = inspect<VRL_LinkAnnotationInspector>(selectable(link));
    ASSERT_TRUE(inspector);
    inspector->pageField()->setFocus();
    // Everything is selected so that the typed 3 replaces the 2 on show. Added to it, the digit
    // would give a page the document does not have.
    inspector->pageField()->selectAll();
    QTest::keyClicks(inspector->pageField(), QStringLiteral("3"));
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 2);
    EXPECT_EQ(link->userName(), QStringLiteral("Original Author"));
    // The defaults are shared, so the preference is switched off again for the tests that follow.
    defaults.setBool(QString(VRL_UserNameStampAnnotationChangesKey), false);
}
