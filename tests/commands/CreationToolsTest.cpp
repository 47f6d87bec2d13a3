// Arming the creation tools: menus, the ribbon's single and double clicks,
// a second click and Escape's turn-off; and the addresses of links made from
// selected text.
#include "commands/CreationTools.h"
#include "canvas/VRL_PDFView.h"
#include "commands/Creators.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/LinkAddresses.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

class CreationTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_AppServices::setupUserDefaults();
        services.setupObjectProperties();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Links.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf({ QStringLiteral("Write to someone@example.org today"),
                QStringLiteral("Visit www.example.net now") })));
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        commands = VRL_DocumentCanvasCommands::install(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 900);
        doc->showWindows();
        tools = commands->creationTools();
        ASSERT_TRUE(tools);
        ASSERT_TRUE(plat::EventPump::until([&] { return tools->canvas() && tools->ribbon(); }));
        canvas = tools->canvas();
        ribbon = tools->ribbon();
        plat::EventPump::endEvent();
    }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    VRL_DocumentWorkingSettings& working() { return doc->workingSettings(); }
    // Selects the whole text of a page that contains word, from word on.
    void selectFrom(int pageIndex, const QString& word)
    {
        canvas->setViewMode(0);
        const auto page = canvas->document()->pageAtIndex(pageIndex);
        const QString text = page->string();
        const qint64 at = text.indexOf(word);
        ASSERT_GE(at, 0) << text.toStdString();
        qint64 end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        canvas->setCurrentSelection(plat::PDFSelection(page, at, end - at));
        ASSERT_FALSE(canvas->currentSelection().isEmpty());
    }
    std::shared_ptr<plat::PDFAnnotationLink> lastLink(int pageIndex) const
    {
        const auto annotations = canvas->document()->pageAtIndex(pageIndex)->annotations();
        return annotations.empty() ? nullptr
                                   : std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotations.back());
    }

    QTemporaryDir dir;
    VRL_AppServices services;
    QPointer<PDFVarnelDocument> doc;
    VRL_DocumentCanvasCommands* commands = nullptr;
    DocumentWindowController* wc = nullptr;
    VRL_CreationTools* tools = nullptr;
    VRL_PDFView* canvas = nullptr;
    plat::SegmentedControl* ribbon = nullptr;
};

} // namespace

TEST_F(CreationTools, PickingAToolArmsTheCanvasAndTheRibbon)
{
    tools->pickTool(VRLActionTypeCircleAnnotation);
    EXPECT_EQ(working().currentActionType, VRLActionTypeCircleAnnotation);
    EXPECT_EQ(canvas->viewMode(), 1);
    EXPECT_TRUE(canvas->isTrackingCrosshairCursor());
    EXPECT_EQ(ribbon->selectedSegment(), 0);
    EXPECT_EQ(working().selectedShapeActionType, VRLActionTypeCircleAnnotation);
    EXPECT_EQ(working().activeAnnotationType, 0);

    // The note tool for the Help icon: segment 2; segment 1 keeps its tool.
    tools->pickTool(VRLActionTypeNote, 3);
    EXPECT_EQ(working().currentActionType, VRLActionTypeNote);
    EXPECT_EQ(working().selectedNoteActionType, 3);
    EXPECT_EQ(ribbon->selectedSegment(), 2);
    EXPECT_EQ(working().selectedTextBoxActionType, VRLActionTypeTextBoxShape);

    // Buttons remember their kind.
    tools->pickTool(VRLActionTypeButton, 1);
    EXPECT_EQ(working().currentButtonAnnotationType, 1);
    EXPECT_EQ(working().selectedTextBoxActionType, VRLActionTypeButton);

    // Freehand and polyline draw without the crosshair.
    tools->pickTool(VRLActionTypeFreehand);
    EXPECT_EQ(working().currentActionType, VRLActionTypeFreehand);
    EXPECT_FALSE(canvas->isTrackingCrosshairCursor());
}

TEST_F(CreationTools, RibbonClicksArmOnceKeepArmedAndTurnOff)
{
    // Segment 3 with no link tool picked yet arms the internal link.
    tools->ribbonClicked(3, false);
    EXPECT_EQ(working().currentActionType, VRLActionTypeInternalLink);
    EXPECT_FALSE(working().currentActionTypeSticky);
    EXPECT_TRUE(canvas->isTrackingCrosshairCursor());
    // A second single click on the armed segment turns the tool off.
    tools->ribbonClicked(3, false);
    EXPECT_EQ(working().currentActionType, VRLActionTypeNone);
    EXPECT_EQ(working().activeAnnotationType, -1);
    EXPECT_FALSE(ribbon->isSelected(3));
    EXPECT_FALSE(canvas->isTrackingCrosshairCursor());

    // A double click keeps the tool armed across creations.
    tools->ribbonClicked(0, false);
    tools->ribbonClicked(0, true);
    EXPECT_EQ(working().currentActionType, VRLActionTypeRectangleShape);
    EXPECT_TRUE(working().currentActionTypeSticky);
    EXPECT_TRUE(ribbon->isSelected(0));

    // Segment 4 arms the tool that creates nothing.
    tools->ribbonClicked(4, false);
    EXPECT_EQ(working().currentActionType, VRLActionTypeOtherSegment);
    EXPECT_FALSE(working().currentActionTypeSticky);

    // Escape in the canvas turns the tool off through the canvas commands.
    commands->turnOffCurrentActionForSegment(4);
    EXPECT_EQ(working().currentActionType, VRLActionTypeNone);
    EXPECT_FALSE(working().currentActionTypeSticky);
}

TEST_F(CreationTools, TheRibbonControlDrivesTheStateMachine)
{
    // The window's ribbon is connected: its signals arm and keep the tool.
    emit ribbon->clicked(1);
    EXPECT_EQ(working().currentActionType, VRLActionTypeTextBoxShape);
    emit ribbon->doubleClicked(1);
    EXPECT_TRUE(working().currentActionTypeSticky);
    emit ribbon->clicked(1);
    EXPECT_EQ(working().currentActionType, VRLActionTypeNone);
}

TEST_F(CreationTools, StickyFreehandKeepsUndoRegistrationOn)
{
    plat::ModifierKeys::ScopedOverride option(plat::ModifierKeys::Option);
    tools->pickTool(VRLActionTypeFreehand);
    EXPECT_EQ(working().currentActionType, VRLActionTypeFreehand);
    EXPECT_TRUE(doc->undoManager()->isUndoRegistrationEnabled());
}

TEST(LinkAddresses, SelectedTextMakesTheseAddresses)
{
    using namespace VRL_LinkAddresses;
    const struct
    {
        const char* text;
        const char* web; // empty: a message
        const char* mail; // empty: a message
        DefaultKind kind;
    } cases[] = {
        { "someone@example.org", "http://someone@example.org", "mailto:someone@example.org",
            DefaultKind::Mail },
        { "mailto:someone@example.org", "http://mailto:someone@example.org", "mailto:someone@example.org",
            DefaultKind::Mail },
        { "see https://www.example.com/a?b=1 now", "https://www.example.com/a?b=1", "mailto:name@example.com",
            DefaultKind::Web },
        { "www.example.net", "http://www.example.net", "mailto:name@example.com", DefaultKind::Web },
        { "example.org", "http://example.org", "mailto:name@example.com", DefaultKind::Web },
        { "nothing here", "https://example.com", "mailto:name@example.com", DefaultKind::Internal },
        { "my site.example.org is", "", "mailto:name@example.com", DefaultKind::Web },
        { "   ", "", "", DefaultKind::Internal },
        { "", "", "", DefaultKind::Internal },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const Result web = webAddressFromText(text);
        if (*c.web) {
            EXPECT_TRUE(web.ok()) << web.error.toStdString();
            EXPECT_EQ(web.url.toString(), QString::fromUtf8(c.web));
        } else {
            EXPECT_FALSE(web.ok());
            EXPECT_TRUE(web.url.isEmpty());
        }
        const Result mail = mailAddressFromText(text);
        if (*c.mail) {
            EXPECT_TRUE(mail.ok());
            EXPECT_EQ(mail.url.toString(), QString::fromUtf8(c.mail));
        } else {
            EXPECT_FALSE(mail.ok());
        }
        EXPECT_EQ(int(defaultKindForText(text)), int(c.kind));
    }
    // Placeholders never point into the user's home.
    EXPECT_FALSE(placeholderFileAddress().toLocalFile().startsWith(QDir::homePath()));
    EXPECT_FALSE(placeholderPDFFile().toLocalFile().startsWith(QDir::homePath()));
}

TEST_F(CreationTools, LinkToolsActAtOnceOnSelectedText)
{
    selectFrom(1, QStringLiteral("www.example.net"));
    tools->pickTool(VRLActionTypeWebLink);
    auto web = lastLink(1);
    ASSERT_TRUE(web);
    auto url = std::dynamic_pointer_cast<plat::PDFActionURL>(web->mouseUpAction());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->url().toString(), QStringLiteral("http://www.example.net"));
    EXPECT_TRUE(canvas->currentSelection().isEmpty());
    EXPECT_EQ(working().selectedLinkActionType, VRLActionTypeWebLink);
    EXPECT_EQ(working().activeAnnotationType, 3);
    EXPECT_FALSE(web->shouldPrint());

    selectFrom(0, QStringLiteral("someone@example.org"));
    tools->addDefaultPDFLink();
    auto mail = lastLink(0);
    ASSERT_TRUE(mail);
    url = std::dynamic_pointer_cast<plat::PDFActionURL>(mail->mouseUpAction());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->url().toString(), QStringLiteral("mailto:someone@example.org"));

    // The internal link from a selection points to its page.
    selectFrom(1, QStringLiteral("Visit"));
    tools->pickTool(VRLActionTypeInternalLink);
    auto internal = lastLink(1);
    ASSERT_TRUE(internal);
    auto go = std::dynamic_pointer_cast<plat::PDFActionGoTo>(internal->mouseUpAction());
    ASSERT_TRUE(go);
    EXPECT_EQ(go->destination().page(), canvas->document()->pageAtIndex(1));
}

TEST_F(CreationTools, SelectedTextThatMakesNoAddressMakesNoLink)
{
    const auto page = canvas->document()->pageAtIndex(0);
    const qint64 before = qint64(page->annotations().size());
    // "to someone" taken whole: spaces make no address.
    const QString text = page->string();
    const qint64 at = text.indexOf(QStringLiteral("Write"));
    ASSERT_GE(at, 0);
    canvas->setViewMode(0);
    canvas->setCurrentSelection(plat::PDFSelection(page, at, 8));
    tools->pickTool(VRLActionTypeWebLink);
    // "Write to" holds no address: the placeholder.
    ASSERT_EQ(qint64(page->annotations().size()), before + 1);

    // "to someone@example.org today" looks like an address but, taken whole,
    // holds spaces.
    canvas->setViewMode(0);
    const qint64 some = text.indexOf(QStringLiteral("to someone"));
    const qint64 end = text.indexOf(QStringLiteral("today")) + 5;
    canvas->setCurrentSelection(plat::PDFSelection(page, some, end - some));
    tools->pickTool(VRLActionTypeWebLink);
    EXPECT_EQ(qint64(page->annotations().size()), before + 1);
    EXPECT_FALSE(tools->lastLinkError().isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->close();
}
