// The note popovers: author, text and icon committed as one step "Edit note
// annotation" with the date stamped.
#include "inspectors/NotePopovers.h"
#include "model/AnnotationExtensions.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/store/UserDefaults.h"
#include "tests/inspectors/InspectorTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace inspectors_test;

namespace {

class NotePopover : public CanvasFixture
{
protected:
    std::shared_ptr<VRL_PDFAnnotationText> note(bool dated = true)
    {
        auto a = annotate<VRL_PDFAnnotationText>(0, QRectF(100, 100, 20, 20));
        a->setContents(QStringLiteral("Remember"));
        a->setModificationDate(dated ? kDate : QDateTime());
        undo().removeAllActions();
        return a;
    }
    void TearDown() override
    {
        plat::UserDefaults::standard().setBool(QString(VRL_UserNameStampAnnotationChangesKey), false);
        CanvasFixture::TearDown();
    }
    const QDateTime kDate { QDate(2020, 5, 6), QTime(7, 8, 9) };
};

} // namespace

TEST_F(NotePopover, OpeningAndClosingChangesNothingAndSetsNoDate)
{
    for (const bool dated : { true, false }) {
        SCOPED_TRACE(dated);
        auto a = note(dated);
        auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->contentsField()->toPlainText(), QStringLiteral("Remember"));
        EXPECT_TRUE(popover->userNameField()->text().isEmpty());
        EXPECT_EQ(popover->lastModifiedLabel()->text().endsWith(QStringLiteral("--")), !dated);
        closeInspector();
        EXPECT_EQ(undo().undoCount(), 0);
        EXPECT_EQ(a->modificationDate(), dated ? kDate : QDateTime());
    }
}

TEST_F(NotePopover, ATypedAuthorIsKeptAndTheDateStampedAsOneStep)
{
    plat::UserDefaults::standard().setBool(QString(VRL_UserNameStampAnnotationChangesKey), true);
    auto a = note();
    auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    popover->userNameField()->setText(QStringLiteral("Ann Typist"));
    closeInspector();
    EXPECT_EQ(a->userName(), QStringLiteral("Ann Typist"));
    EXPECT_NE(a->modificationDate(), kDate);
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit note annotation"));
    undo().undo();
    EXPECT_TRUE(a->userName().isEmpty());
    EXPECT_EQ(a->modificationDate(), kDate);
}

TEST_F(NotePopover, AnEmptiedTextRemovesTheNote)
{
    auto a = note();
    auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    popover->contentsField()->clear();
    closeInspector();
    EXPECT_TRUE(a->contents().isEmpty());
    ASSERT_EQ(undo().undoCount(), 1);
    undo().undo();
    EXPECT_EQ(a->contents(), QStringLiteral("Remember"));
}

TEST_F(NotePopover, IconChangesAreLiveAndOnlyANetChangeCommits)
{
    auto a = note();
    const int first = a->iconType();
    auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    popover->undoableSetIconType(3);
    EXPECT_EQ(a->iconType(), 3);
    popover->undoableSetIconType(first);
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);

    popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    emit popover->iconPopup()->activated(4);
    EXPECT_EQ(a->iconType(), 4);
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit note annotation"));
    EXPECT_NE(a->modificationDate(), kDate);
    undo().undo();
    EXPECT_EQ(a->iconType(), first);
    EXPECT_EQ(a->modificationDate(), kDate);
}

TEST_F(NotePopover, InTextModeAnAnnotationWithAPopupShowsItsText)
{
    auto square = annotate<VRL_PDFAnnotationSquare>(0, QRectF(200, 200, 50, 50));
    auto popup = std::make_shared<VRL_PDFAnnotationPopup>(QRectF(260, 200, 100, 80));
    page(0)->addAnnotation(popup);
    square->setPopup(popup);
    square->setContents(QStringLiteral("Boxed"));
    undo().removeAllActions();
    canvas->setViewMode(VRLViewModeText);
    auto* popover = inspect<VRL_PopupAnnotationPopoverController>(selectable(square));
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->contentsField()->toPlainText(), QStringLiteral("Boxed"));
    popover->contentsField()->setPlainText(QStringLiteral("Boxed in"));
    closeInspector();
    EXPECT_EQ(square->contents(), QStringLiteral("Boxed in"));
    EXPECT_EQ(undo().undoCount(), 1);
}
