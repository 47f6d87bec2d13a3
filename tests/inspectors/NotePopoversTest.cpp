// The note popovers: author, text and icon committed as one step "Edit note
// annotation" with the date stamped.
#include "inspectors/NotePopovers.h"
#include "model/AnnotationExtensions.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Error.h"
#include "tests/inspectors/InspectorTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace inspectors_test;

namespace {

// Drives the note inspectors from outside, the way a user would. A test places or loads an
// annotation, opens its popover with inspect(), changes the widgets or calls the controller, and
// ends the session with closeInspector(). Author and text are read back from the annotation after
// closing, while icon changes already show while the popover is open. The undo stack is emptied
// before the popover opens, so a count of 0 or 1 afterwards speaks for the inspector session
// alone.
class NotePopover : public CanvasFixture
{
protected:
    // The values are set with the plain setters and the undo stack is emptied last, so placing the
    // note leaves no step behind. With dated false the date is an invalid QDateTime, the state of
    // a note without a date.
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
        // The setting lives outside the fixture, so without this reset a test that turns it on
        // would change the author handling of the tests after it.
        plat::UserDefaults::standard().setBool(QString(VRL_UserNameStampAnnotationChangesKey), false);
        CanvasFixture::TearDown();
    }
    // Fixed and in the past, so a stamp with the current time is bound to differ from it.
    const QDateTime kDate { QDate(2020, 5, 6), QTime(7, 8, 9) };
};

} // namespace

TEST_F(NotePopover, OpeningAndClosingChangesNothingAndSetsNoDate)
{
    // The undated note matters as much as the dated one: a missing date must be shown as "--" and
    // must still be missing after closing.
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
    // Turned on so that the typed name has to hold its own against it: the author found after
    // closing must be the typed one.
    plat::UserDefaults::standard().setBool(QString(VRL_UserNameStampAnnotationChangesKey), true);
    auto a = note();
    auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    popover->userNameField()->setText(QStringLiteral("Ann Typist"));
    closeInspector();
    EXPECT_EQ(a->userName(), QStringLiteral("Ann Typist"));
    EXPECT_NE(a->modificationDate(), kDate);
    // Author and date share one step, so the single undo below has to bring back both the empty
    // author and kDate.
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
    // The saved note has no text at all: no /Contents, not an empty one.
    const QString out = dir.filePath(QStringLiteral("emptied.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    QProcess qpdf;
    // The qdf form writes streams uncompressed, and without object streams the annotation's
    // dictionary is plain text in the output, so the written bytes can be searched directly.
    qpdf.start(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), out, QStringLiteral("-") });
    // False if qpdf cannot be started or takes longer than 30 seconds, so the test needs the tool
    // on the search path.
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    const QByteArray written = qpdf.readAllStandardOutput();
    // Guards the negative check that follows, which would also pass on empty output. It shows too
    // that the annotation stays in the file and only its text goes.
    ASSERT_TRUE(written.contains("/Subtype /Text"));
    // Covers three spellings of an empty string: (), <> and a hex string holding nothing but the
    // byte order mark FEFF.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("/Contents\\s*(\\(\\)|<>|<FEFF>)"))
                     .match(QString::fromLatin1(written))
                     .hasMatch());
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
    // Applied to the annotation at once. Going back to the first icon before closing leaves no net
    // change, so no step and no new date may result.
    popover->undoableSetIconType(3);
    EXPECT_EQ(a->iconType(), 3);
    popover->undoableSetIconType(first);
    closeInspector();
    EXPECT_EQ(undo().undoCount(), 0);

    popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(a));
    ASSERT_TRUE(popover);
    // A combo box emits activated for a choice made by the user, not for an index set by code, so
    // the test emits it itself. Entry 4 gives icon type 4: the index is used without an offset.
    emit popover->iconPopup()->activated(4);
    EXPECT_EQ(a->iconType(), 4);
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit note annotation"));
    EXPECT_NE(a->modificationDate(), kDate);
    undo().undo();
    // Undo goes back to the icon from before the popover was opened, although the new one was
    // already live before the commit.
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
    // The view mode is set before inspect(), and the selected square is then edited through the
    // popup's controller. The text is still read from and written to the square itself.
    canvas->setViewMode(VRLViewModeText);
    auto* popover = inspect<VRL_PopupAnnotationPopoverController>(selectable(square));
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->contentsField()->toPlainText(), QStringLiteral("Boxed"));
    popover->contentsField()->setPlainText(QStringLiteral("Boxed in"));
    closeInspector();
    EXPECT_EQ(square->contents(), QStringLiteral("Boxed in"));
    EXPECT_EQ(undo().undoCount(), 1);
}

// A note that comes with its own appearance (a green square, not the
// program's icon): editing it through the popover draws the program's
// appearance, and undoing the edit gives the note back as it was, its own
// appearance included, also after a redo and a second undo.
TEST_F(NotePopover, UndoGivesANoteItsOwnAppearanceBack)
{
    openWithGreenAnnotation(
        QStringLiteral("Drawn note.pdf"), "/Type /Annot /Subtype /Text /F 4 /Contents (Remember) /Name /Key");
    auto note = std::dynamic_pointer_cast<VRL_PDFAnnotationText>(page(0)->annotations().at(0));
    ASSERT_TRUE(note);
    // Taken before the edit, to show that undo restores the rectangle along with the text and the
    // drawing.
    const QRectF bounds = note->bounds();
    // The middle of the note as the page draws it.
    const auto middle = [&] { return colourAt(130, 162); };
    // Shows that the file's own appearance is what gets drawn at first. Without this the later
    // comparisons with green would prove nothing.
    ASSERT_EQ(middle(), QColor(Qt::green));

    auto* popover = inspect<VRL_AnchoredTextAnnotationPopoverController>(selectable(note));
    ASSERT_TRUE(popover);
    // Real key presses: Down moves the icon choice on by one, and Ctrl+End puts the cursor behind
    // "Remember" so the typed words are appended. Both edits must end up in one step.
    QTest::keyClick(popover->iconPopup(), Qt::Key_Down);
    QTest::keyClick(popover->contentsField(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(popover->contentsField(), QStringLiteral(" the milk"));
    closeInspector();
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk"));
    EXPECT_NE(middle(), QColor(Qt::green)) << "the edited note is drawn by the program";

    // The second round undoes a redone edit, which fails if the redo has lost the stored
    // appearance.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo().undo();
        plat::EventPump::endEvent();
        EXPECT_EQ(note->contents(), QStringLiteral("Remember"));
        EXPECT_EQ(note->bounds(), bounds);
        EXPECT_TRUE(note->hasAppearanceStream());
        EXPECT_EQ(middle(), QColor(Qt::green));
        undo().redo();
        plat::EventPump::endEvent();
        EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk"));
        EXPECT_NE(middle(), QColor(Qt::green));
    }
}
