// The watermarks editor and its preview: commit and cancel, the size and
// preview rules, imports and drops.
#include "PageListSupport.h"
#include "WindowSupport.h"

#include "pagetools/WatermarkPreviewView.h"
#include "pagetools/WatermarkSources.h"
#include "pagetools/WatermarksController.h"

#include "model/Watermark.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FormattedLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {

// Exercises the watermarks editor, first as an object driven by calls and then as a sheet in a
// document window driven by mouse and keys. The editor works on the document's own watermark list,
// so additions and edits show there at once. processWatermarks(true) turns them into one undo
// step, and processWatermarks(false) puts the earlier list back. Most commands act on the selected
// watermark, which selectWatermark() sets and which an added or imported watermark becomes. The
// preview reports drops and drags to the same editor.
class WatermarksEditor : public ::testing::Test
{
protected:
    void SetUp() override { document = docs.open(QStringLiteral("ABC")); }
    void endEvent() { plat::EventPump::endEvent(); }
    // Writes into the temporary folder of the documents, which is removed with the fixture. A name
    // with a subfolder such as "drop/notes.xyz" needs that folder to exist already.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(docs.folder()).filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }
    QString png(const QString& name) const
    {
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(Qt::green);
        const QString path = QDir(docs.folder()).filePath(name);
        // The file format follows from the suffix of the name, so the name has to end in an image
        // suffix such as .png.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    pagetools_test::Documents docs;
    PDFVarnelDocument* document = nullptr;
};

TEST_F(WatermarksEditor, OkWithoutChangeRegistersNothing)
{
    auto first = VRL_Watermark::create(QStringLiteral("Draft"), {}, document->sourcePDFDocument());
    // Set before the editor is built, so that it belongs to the state the editor compares with on
    // OK. Setting the list directly leaves nothing to undo, as the check below relies on.
    document->setWatermarks({ first });
    VRL_WatermarksController editor(document);
    editor.processWatermarks(true);
    EXPECT_FALSE(document->undoManager()->canUndo());
    ASSERT_EQ(document->watermarks().size(), 1);
    // Compares the objects and not their contents: OK without a change must leave the very same
    // watermark in the list.
    EXPECT_EQ(document->watermarks().first(), first);
}

TEST_F(WatermarksEditor, CancelPutsTheListBack)
{
    VRL_WatermarksController editor(document);
    // Tag 1 adds a watermark that draws its own name. It is in the document's list before OK,
    // which is why Cancel has something to take back, and the font button is enabled because there
    // is text to draw.
    editor.addWatermark(1);
    ASSERT_EQ(document->watermarks().size(), 1);
    EXPECT_EQ(document->watermarks().first()->name(), QStringLiteral("Modify Me"));
    EXPECT_TRUE(document->watermarks().first()->useNameAsSource());
    EXPECT_TRUE(editor.watermarkFontButton()->isEnabled());
    editor.processWatermarks(false);
    EXPECT_TRUE(document->watermarks().isEmpty());
    EXPECT_FALSE(document->undoManager()->canUndo());
    // A tag of neither kind adds nothing.
    editor.addWatermark(7);
    EXPECT_TRUE(document->watermarks().isEmpty());
}

TEST_F(WatermarksEditor, OkCommitsOneUndoableReplacement)
{
    auto kept = VRL_Watermark::create(QStringLiteral("Kept"), {}, document->sourcePDFDocument());
    document->setWatermarks({ kept });
    VRL_WatermarksController editor(document);
    editor.selectWatermark(0);
    // Changes the watermark in the document directly. For undo to bring back the opacity of 1.0,
    // the editor has to keep the earlier values and not merely the earlier list of pointers.
    editor.selectedWatermark()->setOpacity(0.25);
    editor.addWatermark(1);
    // The changed opacity and the added watermark go into one step: a single undo brings back one
    // watermark with opacity 1.0, and a single redo brings back two with 0.25.
    editor.processWatermarks(true);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Change watermarks"));
    ASSERT_EQ(document->watermarks().size(), 2);
    endEvent();
    document->undoManager()->undo();
    ASSERT_EQ(document->watermarks().size(), 1);
    EXPECT_EQ(document->watermarks().first()->opacity(), 1.0);
    EXPECT_EQ(document->undoManager()->redoActionName(), QStringLiteral("Change watermarks"));
    document->undoManager()->redo();
    ASSERT_EQ(document->watermarks().size(), 2);
    EXPECT_EQ(document->watermarks().first()->opacity(), 0.25);
}

TEST_F(WatermarksEditor, SizeRules)
{
    auto w = VRL_Watermark::create(QStringLiteral("w"), {}, document->sourcePDFDocument());
    w->setSizingMode(VRLWatermarkSizeManual);
    // The natural size sets the proportion of 2 to 1 that the constraint keeps, and it is what the
    // "Original" mode returns to.
    w->setOriginalSize(QSizeF(200, 100));
    document->setWatermarks({ w });
    VRL_WatermarksController editor(document);
    editor.selectWatermark(0);
    editor.sizingConstraintCheckBox()->setChecked(true);
    // With the constraint on, the other side follows the natural proportion: a height of 50 gives
    // a width of 50 * 200 / 100 = 100, and a width of 300 gives a height of 300 * 100 / 200 = 150.
    editor.sizeEdited(Qt::Vertical, 50);
    EXPECT_DOUBLE_EQ(w->height(), 50);
    EXPECT_DOUBLE_EQ(w->width(), 100);
    editor.sizeEdited(Qt::Horizontal, 300);
    EXPECT_DOUBLE_EQ(w->height(), 150);
    // Without the constraint only the edited side changes.
    editor.sizingConstraintCheckBox()->setChecked(false);
    editor.sizeEdited(Qt::Horizontal, 10);
    EXPECT_DOUBLE_EQ(w->height(), 150);
    // "Original" brings the natural size back.
    editor.sizingModeChosen(VRLWatermarkSizeOriginal);
    EXPECT_DOUBLE_EQ(w->width(), 200);
    EXPECT_DOUBLE_EQ(w->height(), 100);
    EXPECT_EQ(w->sizingMode(), VRLWatermarkSizeOriginal);
}

// A watermark that draws its name is sized anew as the name is typed: the
// editor's Width and Height show the new text's size.
TEST_F(WatermarksEditor, TypingTheNameShowsTheNewTextSize)
{
    auto w = VRL_Watermark::create(QStringLiteral("Draft"), {}, document->sourcePDFDocument());
    ASSERT_TRUE(w->useNameAsSource());
    // Gives the watermark the size of its text "Draft", so that there is a real width to compare
    // with after the typing.
    w->resetSize();
    document->setWatermarks({ w });
    VRL_WatermarksController editor(document);
    editor.selectWatermark(0);
    auto* name = editor.findChild<QLineEdit*>(QStringLiteral("watermarkNameTextField"));
    auto* width = editor.findChild<plat::FormattedLineEdit*>(QStringLiteral("watermarkWidthTextField"));
    ASSERT_TRUE(name && width);
    const double before = w->width();
    // The field shows a rounded number, hence the tolerance.
    EXPECT_NEAR(width->value().toDouble(), before, 0.05);
    name->setFocus();
    // Moves the cursor behind "Draft", so that the typed text is added and does not replace a
    // selection or land in front.
    QTest::keyClick(name, Qt::Key_End);
    // Sends one key at a time, and the name changes with each of them. Refilling the fields in
    // between must not move the cursor, or the letters would end up out of order.
    QTest::keyClicks(name, QStringLiteral(" copy, not for circulation"));
    EXPECT_EQ(w->name(), QStringLiteral("Draft copy, not for circulation"));
    // The text grows from 5 to 31 characters, so three times the width is a cautious bound that
    // does not depend on the font.
    EXPECT_GT(w->width(), before * 3);
    EXPECT_NEAR(width->value().toDouble(), w->width(), 0.05);
    EXPECT_EQ(name->text(), w->name());
}

TEST_F(WatermarksEditor, PreviewRefreshKeepsPageAndRotationInRange)
{
    auto w = VRL_Watermark::create(QStringLiteral("w"), {}, document->sourcePDFDocument());
    document->setWatermarks({ w });
    VRL_WatermarksController editor(document);
    editor.selectWatermark(0);
    // The setter takes the value as it is; the redraw brings it into the range of one turn, 370 -
    // 360 = 10 and -30 + 360 = 330, and writes it back to the watermark.
    w->setRotation(370);
    editor.redrawWatermarkPreviewView();
    EXPECT_DOUBLE_EQ(w->rotation(), 10);
    w->setRotation(-30);
    editor.redrawWatermarkPreviewView();
    EXPECT_DOUBLE_EQ(w->rotation(), 330);
    plat::FakeBeep beep;
    editor.setPreviewPageNumber(9);
    // A page number beyond the end is replaced by the last page, 3 of 3, with one beep. Page
    // numbers count from 1, so the preview shows the page at index 2.
    EXPECT_EQ(editor.previewPageNumber(), 3u);
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(editor.previewView()->currentPage(), document->sourcePDFDocument()->pageAtIndex(2));
    // Comma, space and semicolon all separate entries, also in a row, without leaving empty ones;
    // the hyphen stays part of its range.
    EXPECT_EQ(VRL_watermarkPageRangeTokens(QStringLiteral("1-3, 7;9")),
        (QStringList { QStringLiteral("1-3"), QStringLiteral("7"), QStringLiteral("9") }));
}

TEST_F(WatermarksEditor, ImportsTextsImagesAndPdfPages)
{
    VRL_WatermarksController editor(document);
    editor.previewView()->resize(400, 500);
    // A text wider than the page is aligned centre left.
    ASSERT_TRUE(editor.importWatermarkFromFile(file(QStringLiteral("wide.txt"), QByteArray(400, 'W'))));
    EXPECT_EQ(editor.selectedWatermark()->alignment(), VRLWatermarkAlignCenterLeft);
    EXPECT_EQ(editor.selectedWatermark()->name(), QStringLiteral("wide"));
    // Two letters fit on the page, so this text is centred. The import also selects the new
    // watermark, which is why the checks read the selected one each time.
    ASSERT_TRUE(editor.importWatermarkFromFile(file(QStringLiteral("short.txt"), "Hi")));
    EXPECT_EQ(editor.selectedWatermark()->alignment(), VRLWatermarkAlignCenter);
    // A PDF becomes an image of its first page, as large as the page.
    const QString pdf
        = file(QStringLiteral("page.pdf"), plat::testing::makePdf({ QStringLiteral("x") }, QSizeF(300, 200)));
    ASSERT_TRUE(editor.importWatermarkFromFile(pdf));
    const auto imported = editor.selectedWatermark();
    EXPECT_FALSE(imported->source().image.isNull());
    // Within one point, because the page has been turned into an image.
    EXPECT_NEAR(imported->width(), 300, 1);
    EXPECT_NEAR(imported->height(), 200, 1);
    // Files of other kinds or that do not load add nothing.
    EXPECT_FALSE(editor.importWatermarkFromFile(file(QStringLiteral("data.bin"), "x")));
    // The suffix is of an accepted kind but the content cannot be decoded, so this fails at
    // loading, whereas data.bin already fails by its kind. The 3 watermarks below are the three
    // successful imports.
    EXPECT_FALSE(editor.importWatermarkFromFile(file(QStringLiteral("broken.png"), "not an image")));
    EXPECT_EQ(document->watermarks().size(), 3);
}

TEST_F(WatermarksEditor, PreviewDropsAddWatermarks)
{
    VRL_WatermarksController editor(document);
    VRL_WatermarkPreviewView* preview = editor.previewView();
    // Two watermarks come first, so that the dropped text shows how it is numbered: as the third
    // it is called "Watermark 3".
    editor.addWatermark(1);
    editor.addWatermark(1);
    QMimeData text;
    text.setText(QStringLiteral("Confidential"));
    EXPECT_TRUE(VRL_WatermarkPreviewView::canAcceptDrop(&text));
    EXPECT_EQ(preview->addWatermarksFromDrop(&text), 1);
    EXPECT_EQ(document->watermarks().last()->name(), QStringLiteral("Watermark 3"));
    EXPECT_EQ(document->watermarks().last()->source().text->toPlainText(), QStringLiteral("Confidential"));

    // A folder: only the files of accepted kinds are loaded.
    QDir(docs.folder()).mkdir(QStringLiteral("drop"));
    png(QStringLiteral("drop/logo.png"));
    file(QStringLiteral("drop/notes.xyz"), "x");
    QMimeData folder;
    folder.setUrls({ QUrl::fromLocalFile(docs.folder() + QStringLiteral("/drop")) });
    EXPECT_TRUE(VRL_WatermarkPreviewView::canAcceptDrop(&folder));
    // The return value counts the watermarks added. The folder holds two files, but notes.xyz is
    // passed over without refusing the whole drop, and the image is named after its file.
    EXPECT_EQ(preview->addWatermarksFromDrop(&folder), 1);
    EXPECT_EQ(document->watermarks().last()->name(), QStringLiteral("logo"));

    // Nothing of an accepted kind: refused.
    QMimeData other;
    other.setUrls({ QUrl::fromLocalFile(file(QStringLiteral("x.xyz"), "x")) });
    EXPECT_FALSE(VRL_WatermarkPreviewView::canAcceptDrop(&other));

    // Many files: a bounded number is taken.
    QDir(docs.folder()).mkdir(QStringLiteral("many"));
    // Five files more than the limit, so that the drop has to stop at the limit and not at the end
    // of the folder.
    for (int i = 0; i < VRL_maximumWatermarkFilesPerDrop + 5; ++i)
        png(QStringLiteral("many/%1.png").arg(i, 3, 10, QLatin1Char('0')));
    QMimeData many;
    many.setUrls({ QUrl::fromLocalFile(docs.folder() + QStringLiteral("/many")) });
    EXPECT_EQ(preview->addWatermarksFromDrop(&many), VRL_maximumWatermarkFilesPerDrop);
}

TEST_F(WatermarksEditor, DraggingMovesTheOffsetByViewPointsOverTheScale)
{
    VRL_WatermarksController editor(document);
    editor.addWatermark(1);
    VRL_WatermarkPreviewView* preview = editor.previewView();
    // Automatic scaling would choose a scale from the size of the view, and the expected offsets
    // need it to be exactly 2.
    preview->setAutoScales(false);
    preview->setScaleFactor(2);
    preview->beginOffsetDrag(QPointF(10, 10));
    preview->continueOffsetDrag(QPointF(82, 10));
    // The pointer moved 82 - 10 = 72 view points to the right, which at scale 2 is 36 points on
    // the page.
    EXPECT_EQ(editor.selectedWatermark()->offset(), QPointF(36, 0));
    preview->continueOffsetDrag(QPointF(82, 30));
    // Down in the view is negative on the page, so 20 view points give -10. The x offset stays at
    // 36, so the distance already dragged is not added a second time.
    EXPECT_EQ(editor.selectedWatermark()->offset(), QPointF(36, -10));
}

TEST_F(WatermarksEditor, TheFontManagerComesBackWhenTheSheetEnds)
{
    VRL_WatermarksController editor(document);
    editor.addWatermark(1);
    plat::FontManager* manager = plat::FontManager::shared();
    // The font manager is shared by the whole program, so the action found here has to be back
    // once the sheet ends, even by Cancel. Otherwise later font changes would go on to the closed
    // editor.
    const QString action = manager->action();
    editor.showWatermarkFontsPanel();
    EXPECT_EQ(manager->action(), QStringLiteral("userChangedWatermarkFont"));
    editor.processWatermarks(false);
    EXPECT_EQ(manager->action(), action);
}

// The sheet as the user meets it: opened by its command on a document
// window, worked through its controls, committed with OK, and the saved file.
class WatermarksSheet : public pagetools_test::PageToolsWindow
{
protected:
    template <class W> W* control(VRL_WatermarksController* sheet, const char* name)
    {
        W* w = sheet->findChild<W*>(QString::fromLatin1(name));
        // A check that goes on after failing, since ASSERT cannot be used in a function that
        // returns a value. The name in the message tells which control was not found.
        EXPECT_TRUE(w) << name;
        return w;
    }
};

TEST_F(WatermarksSheet, ATypedPageListKeepsItsSeparatorsAndMarksThosePagesOfTheSavedFile)
{
    open(10);
    auto* sheet = openSheet<VRL_WatermarksController>("showWatermarks");
    ASSERT_TRUE(sheet);
    // Adds a watermark that draws "Modify Me" and selects it; the controls below then apply to it,
    // and the saved pages are searched for that text.
    QTest::mouseClick(control<QPushButton>(sheet, "nameButton"), Qt::LeftButton);
    auto* placeOn = control<QComboBox>(sheet, "watermarkPageDistributionModePopupButton");
    QTest::keyClick(placeOn, Qt::Key_End); // "Pages in List"
    ASSERT_EQ(placeOn->currentIndex(), 5);
    auto* pageList = control<QLineEdit>(sheet, "watermarkPageDistributionPageListTextField");
    ASSERT_TRUE(pageList->isEnabled());
    pageList->setFocus();
    // The list is parsed after each key, and a refill from the parsed entries would lose the
    // comma, the space and the semicolon. The field must keep the text as typed while the
    // watermark gets the three separate entries.
    QTest::keyClicks(pageList, QStringLiteral("1-3, 7;9"));
    EXPECT_EQ(pageList->text(), QStringLiteral("1-3, 7;9"));
    EXPECT_EQ(sheet->selectedWatermark()->pageRanges(),
        (QStringList { QStringLiteral("1-3"), QStringLiteral("7"), QStringLiteral("9") }));

    QTest::mouseClick(control<QPushButton>(sheet, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(window.doc->undoManager()->undoActionName(), QStringLiteral("Change watermarks"));

    const auto text = plat::testing::pdftotextText(save(QStringLiteral("marked.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends a page with a form feed, so the split may give one more, empty, part after
    // the tenth page; hence at least 10 and not exactly 10.
    const QStringList pages = text->split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 10);
    QList<int> marked;
    for (int i = 0; i < 10; ++i) {
        // Makes sure that the text parts line up with the pages before a watermark found in one of
        // them is counted for that page.
        EXPECT_TRUE(pages.at(i).contains(QStringLiteral("Page %1").arg(i + 1))) << pages.at(i).toStdString();
        if (pages.at(i).contains(QStringLiteral("Modify Me")))
            marked << i + 1;
    }
    EXPECT_EQ(marked, (QList<int> { 1, 2, 3, 7, 9 }));
}

// Numbers typed into the rotation and opacity fields, key by key, reach the
// watermark as typed: the controls are refilled from the watermark after
// every change, which must not rewrite a number still being typed.
TEST_F(WatermarksSheet, TypedRotationAndOpacityReachTheWatermark)
{
    open(2);
    auto* sheet = openSheet<VRL_WatermarksController>("showWatermarks");
    ASSERT_TRUE(sheet);
    QTest::mouseClick(control<QPushButton>(sheet, "nameButton"), Qt::LeftButton);
    const auto w = sheet->selectedWatermark();
    ASSERT_TRUE(w);
    // Typing ends as the user ends it, by leaving the field with Tab.
    sheet->activateWindow();
    // A field gets the keyboard focus only in an active window, and the Tab at the end of typing
    // has to leave a field that really had it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    const struct
    {
        const char* field;
        QString typed;
        // A pointer to the getter, so that one loop can check both opacity and rotation.
        double (VRL_Watermark::*read)() const;
        double expected;
        // The text in the field after Tab. It shows the value kept by the watermark and not the
        // keys typed: -30 becomes 330.00.
        QString shown;
    } cases[] = {
        { "watermarkOpacityTextField", QStringLiteral("0.5"), &VRL_Watermark::opacity, 0.5,
            QStringLiteral("0.50") },
        // Brought into range once the typing ends.
        { "watermarkRotationTextField", QStringLiteral("-30"), &VRL_Watermark::rotation, 330,
            QStringLiteral("330.00") },
        { "watermarkRotationTextField", QStringLiteral("45"), &VRL_Watermark::rotation, 45,
            QStringLiteral("45.00") },
    };
    for (const auto& c : cases) {
        auto* box = control<QDoubleSpinBox>(sheet, c.field);
        ASSERT_TRUE(box);
        // Asks for the focus again on each round until the field has it, since it may not be
        // granted at the first attempt.
        ASSERT_TRUE(plat::EventPump::until([&] {
            box->setFocus();
            return box->hasFocus();
        }));
        // Selects the old number, so that the typed one replaces it instead of being added to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Tab);
        plat::EventPump::endEvent();
        EXPECT_DOUBLE_EQ((*w.*c.read)(), c.expected) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(box->text(), c.shown) << c.field;
    }

    QTest::mouseClick(control<QPushButton>(sheet, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    ASSERT_EQ(window.doc->watermarks().size(), 1);
    EXPECT_DOUBLE_EQ(window.doc->watermarks().first()->opacity(), 0.5);
    // The last rotation typed was 45, so this is what OK commits; the 330 from the case before
    // must be gone.
    EXPECT_DOUBLE_EQ(window.doc->watermarks().first()->rotation(), 45);
    EXPECT_EQ(window.doc->undoManager()->undoActionName(), QStringLiteral("Change watermarks"));
}

TEST_F(WatermarksSheet, ThePreviewShowsTheWholePage)
{
    open(3);
    auto* sheet = openSheet<VRL_WatermarksController>("showWatermarks");
    ASSERT_TRUE(sheet);
    VRL_WatermarkPreviewView* preview = sheet->previewView();
    // One view taller than wide and one wider than tall, so the fit has to be worked out anew when
    // the shape changes.
    for (const QSize size : { QSize(320, 400), QSize(600, 300) }) {
        preview->resize(size);
        ASSERT_TRUE(plat::EventPump::until([&] { return preview->viewport()->size().width() > 0; }));
        plat::EventPump::endEvent();
        const auto page = preview->currentPage();
        ASSERT_TRUE(page);
        const QRectF shown = preview->pageRectInView(*page);
        // One unit wider on each side, so that rounding at the edges does not fail the check.
        const QRectF viewport = QRectF(preview->viewport()->rect()).adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(viewport.contains(shown)) << size.width() << "x" << size.height();
        // Fitting, not a thumbnail: the page nearly fills the view in one direction.
        EXPECT_GT(std::max(shown.width() / viewport.width(), shown.height() / viewport.height()), 0.75)
            << shown.width() << "x" << shown.height();
    }
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
}

} // namespace
