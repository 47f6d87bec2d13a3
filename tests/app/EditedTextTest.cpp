// Text edited in place on the page, driven through the document window as a
// user drives it: the Edit and Format menus and their shortcuts act on the
// text being edited (never on the box under it), with one history for menu
// items and keys; the editor follows the zoom, gets the keyboard back after a
// double click, and stays usable on a box lower than a line.
#include "ProgramWindow.h"

#include "canvas/CanvasTextEditing.h"
#include "inspectors/AnnotationPropertiesRibbon.h"
#include "inspectors/InspectorPresenter.h"
#include "model/AnnotationClasses.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/undo/UndoManager.h"
#include "shapes/ShapeSupport.h"
#include "shapes/TextBox.h"
#include "shapes/editors/EditedTextCommands.h"
#include "shapes/editors/TextBoxEditor.h"
#include "shapes/editors/TextFormatCommands.h"
#include "shapes/editors/TextRuler.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using varnel::test::ProgramWindow;

const QString kText = QStringLiteral("alpha beta gamma");
// Where "beta" lies in kText.
constexpr int kWordAt = 6;
constexpr int kWordLength = 4;

class EditedText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("Blank.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::drawPdf([](QPainter&, QPdfWriter&) {})));
        ASSERT_TRUE(w.open(file));
        w.canvas()->setScaleFactor(1.0);
        page = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
        ASSERT_TRUE(page);
        w.canvas()->goToPage(page);
    }

    // A new text box 200 by 60 points, dragged out with Tools > Static
    // Annotations > Add Text Box, holding kText, being edited.
    std::shared_ptr<VRL_TextBox> newBox()
    {
        if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"),
                QStringLiteral("Add Text Box") })) {
            ADD_FAILURE() << "Add Text Box cannot be chosen";
            return nullptr;
        }
        QWidget* port = w.canvas()->viewport();
        const double scale = w.canvas()->scaleFactor();
        const QPointF from = w.canvas()->pageRectInView(*page).topLeft() + QPointF(150, 150) * scale;
        const QPointF to = from + QPointF(200, 60) * scale;
        varnel::test::drag(port, from, to);
        std::shared_ptr<VRL_TextBox> box;
        for (const auto& object : page->pageObjects())
            if (auto b = std::dynamic_pointer_cast<VRL_TextBox>(object))
                box = b;
        if (!box || !box->isEditing() || !editor()) {
            ADD_FAILURE() << "no text box is being edited";
            return nullptr;
        }
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor(), kText);
        // The typing ends before what the test does next, as the user's keys
        // are events of their own.
        plat::EventPump::endEvent();
        EXPECT_EQ(box->plainText(), kText);
        return box;
    }

    // A new free-text annotation holding kText in the font (and colour),
    // being edited; null when its editing did not start.
    std::shared_ptr<VRL_PDFAnnotationFreeText> editNewFreeText(const QFont& font, const QColor& colour = {})
    {
        auto annotation = std::make_shared<VRL_PDFAnnotationFreeText>(QRectF(100, 500, 200, 60));
        annotation->setContents(kText);
        annotation->setFont(font);
        if (colour.isValid())
            annotation->setFontColor(colour);
        w.doc()->undoableAddAnnotation(annotation, page, false);
        w.canvas()->selectObject({ annotation, nullptr }, false, true);
        w.canvas()->editFreetextAnnotationWithEvent(nullptr);
        if (!w.canvas()->isEditingFreeTextAnnotation() || !editor())
            return nullptr;
        return annotation;
    }

    VRL_TextBoxEditor* editor() const
    {
        return qobject_cast<VRL_TextBoxEditor*>(QApplication::focusWidget());
    }

    // Selects `length` characters from `at` with the keyboard.
    void select(int at, int length) const
    {
        QWidget* e = QApplication::focusWidget();
        QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < at; ++i)
            QTest::keyClick(e, Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
        plat::EventPump::endEvent();
    }

    plat::UndoManager* undoManager() const { return w.doc()->undoManager(); }

    QTemporaryDir dir;
    QString file;
    ProgramWindow w;
    std::shared_ptr<VRL_PDFPage> page;
};

// The character format at a position of the box's text.
QTextCharFormat formatAt(const VRL_TextBox& box, int at)
{
    QTextCursor c(box.text());
    c.setPosition(at + 1);
    return c.charFormat();
}

// The item at the path whose title occurs `nth` time in its menu (the
// Writing Direction submenu has its titles twice).
QAction* nthItem(const ProgramWindow& w, const QStringList& path, int nth)
{
    QMenuBar* bar = w.window()->windowMenuBar();
    QMenu* menu = plat::MenuBuilder::findMenu(bar, path.mid(0, path.size() - 1));
    if (!menu)
        return nullptr;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == path.constLast() && nth-- == 0)
            return a;
    return nullptr;
}

// The Edit menu's first (Undo) or second (Redo) item, chosen.
bool undoOrRedo(const ProgramWindow& w, int item)
{
    QMenu* edit = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
    if (!edit)
        return false;
    emit edit->aboutToShow();
    QAction* a = edit->actions().value(item);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

int textBoxesOn(const VRL_PDFPage& page)
{
    int n = 0;
    for (const auto& object : page.pageObjects())
        n += std::dynamic_pointer_cast<VRL_TextBox>(object) ? 1 : 0;
    return n;
}

} // namespace

// A colour chosen from the properties ribbon while a word is selected colours
// the word (and with nothing selected sets what is typed next): one undo step,
// nothing freed under the editor, which goes on working.
TEST_F(EditedText, ARibbonColourColoursTheSelectionAsOneStep)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    plat::SegmentedControl* properties = w.window()->annotationPropertiesSegmentedControl();
    ASSERT_TRUE(properties && properties->menu(0));
    QAction* red = properties->menu(0)->actions().value(0);
    ASSERT_TRUE(red);

    select(kWordAt, kWordLength);
    const int steps = undoManager()->undoCount();
    red->trigger();
    plat::EventPump::endEvent();
    ASSERT_TRUE(box->isEditing());
    ASSERT_TRUE(editor());
    EXPECT_EQ(formatAt(*box, kWordAt).foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(formatAt(*box, 0).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(undoManager()->undoCount(), steps + 1);

    // Nothing selected: what is typed next takes the colour.
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    properties->menu(0)->actions().value(4)->trigger(); // blue
    QTest::keyClicks(editor(), QStringLiteral("!"));
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("!"));
    EXPECT_EQ(formatAt(*box, kText.size()).foreground().color(), QColor(0, 0, 255));

    // The colour panel's pick goes the same way.
    select(0, 5);
    plat::ColorPanel::shared()->userPickedColor(QColor(0, 128, 0));
    plat::EventPump::endEvent();
    EXPECT_EQ(formatAt(*box, 0).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(*box, kWordAt).foreground().color(), QColor(255, 0, 0));

    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Undo Set Text Color") }));
    EXPECT_NE(formatAt(*box, 0).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(*box, kWordAt).foreground().color(), QColor(255, 0, 0));
}

// Undo and Redo of the Edit menu and their keys walk one history while text
// is edited, and the typed lines come back after editing ends.
TEST_F(EditedText, MenuAndKeysUndoOneHistory)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    plat::EventPump::endEvent();
    // Each key an event of its own, as a user types.
    for (const char* line : { "one", "two", "three" }) {
        QTest::keyClick(editor(), Qt::Key_Return);
        plat::EventPump::endEvent();
        for (const QChar c : QString::fromLatin1(line)) {
            QTest::keyClicks(editor(), QString(c));
            plat::EventPump::endEvent();
        }
    }
    const QString typed = box->plainText();
    ASSERT_EQ(typed, kText + QStringLiteral("\none\ntwo\nthree"));

    w.shortcut(QKeySequence::Undo);
    const QString afterKey = box->plainText();
    EXPECT_NE(afterKey, typed);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(undoOrRedo(w, 0)) << i;
    EXPECT_TRUE(typed.startsWith(box->plainText()));
    EXPECT_LT(box->plainText().size(), afterKey.size());
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());

    // Everything undone comes back, by key and by menu alike.
    w.shortcut(QKeySequence::Undo);
    for (int i = 0; i < 100 && undoManager()->canRedo(); ++i) {
        if (i % 2)
            w.shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
        else
            ASSERT_TRUE(undoOrRedo(w, 1)) << i;
    }
    EXPECT_EQ(box->plainText(), typed);
}

// While text is edited, Delete deletes the selected text and Deselect All
// ends the selection; Duplicate is not offered; the box stays.
TEST_F(EditedText, ObjectCommandsActOnTheTextNotTheBox)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    select(kWordAt, kWordLength + 1);
    EXPECT_FALSE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Duplicate") }));
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Delete") }));
    EXPECT_EQ(textBoxesOn(*page), 1);
    ASSERT_TRUE(box->isEditing());
    EXPECT_EQ(box->plainText(), QStringLiteral("alpha gamma"));

    select(0, 5);
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Deselect All") }));
    EXPECT_FALSE(editor()->textCursor().hasSelection());
    EXPECT_EQ(textBoxesOn(*page), 1);
    EXPECT_FALSE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Delete") }));
    EXPECT_EQ(textBoxesOn(*page), 1);
    EXPECT_EQ(box->plainText(), QStringLiteral("alpha gamma"));
}

// Zooming while a box is edited takes the editor along: it lies over the
// box at the new scale.
TEST_F(EditedText, TheEditorFollowsTheZoom)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    VRL_TextBoxEditor* e = editor();
    ASSERT_TRUE(e);
    const auto boxInView = [&] { return w.canvas()->pageSpace(*page).rectToView(box->bounds()); };
    for (const char* item : { "Zoom In", "Zoom In", "Zoom Out" }) {
        SCOPED_TRACE(item);
        const double before = w.canvas()->scaleFactor();
        ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Zoom"), QLatin1String(item) }));
        plat::EventPump::endEvent();
        ASSERT_NE(w.canvas()->scaleFactor(), before);
        ASSERT_TRUE(box->isEditing());
        const QRectF view = boxInView();
        EXPECT_NEAR(e->geometry().left(), view.left(), 1.5);
        EXPECT_NEAR(e->geometry().top(), view.top(), 1.5);
        EXPECT_NEAR(e->geometry().width(), view.width() + 4, 2.5);
        EXPECT_NEAR(box->editingStartScaleFactor(), w.canvas()->scaleFactor(), 1e-9);
    }
    QTest::keyClicks(e, QStringLiteral("X"));
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("X"));
}

// A double click on a box opens its inspector and its editor together; the
// click that closes the inspector leaves the keyboard with the editor.
TEST_F(EditedText, TheKeyboardReturnsToTheEditorAfterTheInspectorCloses)
{
    VRL_InspectorPresenter::installShared();
    auto box = newBox();
    ASSERT_TRUE(box);
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());
    const QRectF before = box->bounds();

    QWidget* port = w.canvas()->viewport();
    const QPointF centre = w.canvas()->pageSpace(*page).toView(box->bounds().center());
    const auto send = [&](QWidget* to, QEvent::Type type, QPointF at) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    send(port, QEvent::MouseButtonPress, centre);
    send(port, QEvent::MouseButtonRelease, centre);
    send(port, QEvent::MouseButtonDblClick, centre);
    send(port, QEvent::MouseButtonRelease, centre);
    plat::EventPump::endEvent();
    ASSERT_TRUE(box->isEditing());
    // The popover deletes itself once it has closed: hold it by a guarded pointer.
    const QPointer<plat::Popover> inspector = plat::Popover::shownPopover(w.widget());
    ASSERT_TRUE(inspector);

    // One click into the text closes the inspector.
    VRL_TextBoxEditor* e = qobject_cast<VRL_TextBoxEditor*>(box->editor()->editorView());
    ASSERT_TRUE(e);
    const QPointF inText = e->viewport()->rect().center();
    send(e->viewport(), QEvent::MouseButtonPress, inText);
    send(e->viewport(), QEvent::MouseButtonRelease, inText);
    plat::EventPump::endEvent();
    ASSERT_TRUE(!inspector || !inspector->isShown());
    ASSERT_TRUE(box->isEditing());
    EXPECT_EQ(QApplication::focusWidget(), e);

    // Letters go into the text, arrows move the caret, not the box.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(focus, QStringLiteral("zz"));
    QTest::keyClick(focus, Qt::Key_Left);
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("zz"));
    EXPECT_EQ(box->bounds().topLeft(), before.topLeft());
}

// A box lower than one line of its text gets an editor tall enough to show
// the line being typed.
TEST_F(EditedText, AnEditorIsAtLeastALineHigh)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());
    QRectF low = box->bounds();
    low.setTop(low.bottom() - 3);
    box->setBounds(low);
    box->setFixedSize(true);

    const double scale = w.canvas()->scaleFactor();
    box->startEditingWithEvent(nullptr, &w.canvas()->textEditing());
    ASSERT_TRUE(box->isEditing());
    VRL_TextBoxEditor* e = qobject_cast<VRL_TextBoxEditor*>(box->editor()->editorView());
    ASSERT_TRUE(e);
    // The 12-point line at this scale.
    EXPECT_GE(e->height(), 12 * scale);
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e, QStringLiteral("Q"));
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("Q"));
    // The caret's line lies inside the editor.
    const QRect caret = e->cursorRect();
    EXPECT_GE(caret.top(), -1);
    EXPECT_LE(caret.bottom(), e->viewport()->height());
}

// ---- the Format menu on a word of an edited text box

namespace {

// What the written file must show beside its text.
enum class InFile {
    Text, // pdftotext reads the text
    BoldFace, // pdffonts lists a bold face
    ItalicFace, // pdffonts lists an oblique or italic face
    SerifFace, // pdffonts lists the serif face picked
    Red, // every reader draws the word red
    Centred, // every reader draws the line centred in the box
};

struct FormatCase
{
    const char* name;
    QStringList menu; // the item, or the shortcut's item for a shortcut row
    int nth = 0; // which item of that title
    const char* keys = nullptr; // chosen by this shortcut instead of the menu
    // What the command needs beyond the item (a pick in a panel it opened).
    std::function<void()> then;
    // Whether the word's character and paragraph format (and the character
    // before it) show the command.
    std::function<bool(const QTextCharFormat&, const QTextBlockFormat&, QChar)> shows;
    InFile file = InFile::Text;
    QString text = kText; // the text afterwards
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

QStringList fontItem(const char* item)
{
    return { QStringLiteral("Format"), QStringLiteral("Font"), QLatin1String(item) };
}

QStringList fontSubItem(const char* menu, const char* item)
{
    return { QStringLiteral("Format"), QStringLiteral("Font"), QLatin1String(menu), QLatin1String(item) };
}

QStringList textItem(const char* item)
{
    return { QStringLiteral("Format"), QStringLiteral("Text"), QLatin1String(item) };
}

QStringList directionItem(const char* item)
{
    return { QStringLiteral("Format"), QStringLiteral("Text"), QStringLiteral("Writing Direction"),
        QLatin1String(item) };
}

using CF = const QTextCharFormat&;
using BF = const QTextBlockFormat&;
using Before = QChar;

bool bold(CF f, BF = {}, Before = {})
{
    return f.fontWeight() >= QFont::DemiBold;
}

double pointSize(CF f)
{
    return f.font().pointSizeF();
}

void pickRedInColourPanel()
{
    plat::ColorPanel* panel = plat::ColorPanel::shared();
    ASSERT_TRUE(panel->isVisible());
    panel->userPickedColor(QColor(255, 0, 0));
}

void pickSerifInFontPanel()
{
    plat::FontPanel* panel = plat::FontManager::shared()->fontPanel(false);
    ASSERT_TRUE(panel && panel->isVisible());
    QFont serif = panel->panelFont();
    serif.setFamily(QStringLiteral("DejaVu Serif"));
    panel->chooser()->setCurrentFont(serif);
}

std::vector<FormatCase> formatCases()
{
    const QChar rle(0x202B), pdf(0x202C);
    return {
        { "Bold", fontItem("Bold"), 0, nullptr, nullptr, bold, InFile::BoldFace },
        { "Bold by Ctrl+B", fontItem("Bold"), 0, "Ctrl+B", nullptr, bold },
        { "Italic", fontItem("Italic"), 0, nullptr, nullptr, [](CF f, BF, Before) { return f.fontItalic(); },
            InFile::ItalicFace },
        { "Italic by Ctrl+Shift+I", fontItem("Italic"), 0, "Ctrl+Shift+I", nullptr,
            [](CF f, BF, Before) { return f.fontItalic(); } },
        { "Underline", fontItem("Underline"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.fontUnderline(); } },
        { "Underline by Ctrl+U", fontItem("Underline"), 0, "Ctrl+U", nullptr,
            [](CF f, BF, Before) { return f.fontUnderline(); } },
        { "Bigger", fontItem("Bigger"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return pointSize(f) == 13; } },
        { "Bigger by Ctrl+Shift++", fontItem("Bigger"), 0, "Ctrl+Shift++", nullptr,
            [](CF f, BF, Before) { return pointSize(f) == 13; } },
        { "Smaller", fontItem("Smaller"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return pointSize(f) == 11; } },
        { "Smaller by Ctrl+Shift+-", fontItem("Smaller"), 0, "Ctrl+Shift+-", nullptr,
            [](CF f, BF, Before) { return pointSize(f) == 11; } },
        { "Kern: Use None", fontSubItem("Kern", "Use None"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.hasProperty(QTextFormat::FontKerning) && !f.fontKerning(); } },
        { "Kern: Tighten", fontSubItem("Kern", "Tighten"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.fontLetterSpacing() > 0 && f.fontLetterSpacing() < 100; } },
        { "Kern: Loosen", fontSubItem("Kern", "Loosen"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.fontLetterSpacing() > 100; } },
        { "Ligature: Use None", fontSubItem("Ligature", "Use None"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return (f.fontStyleStrategy() & QFont::PreferNoShaping) != 0; } },
        { "Baseline: Superscript", fontSubItem("Baseline", "Superscript"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; } },
        { "Baseline: Subscript", fontSubItem("Baseline", "Subscript"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; } },
        { "Baseline: Raise", fontSubItem("Baseline", "Raise"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.baselineOffset() > 0; } },
        { "Baseline: Lower", fontSubItem("Baseline", "Lower"), 0, nullptr, nullptr,
            [](CF f, BF, Before) { return f.baselineOffset() < 0; } },
        { "Show Colors", fontItem("Show Colors"), 0, nullptr, pickRedInColourPanel,
            [](CF f, BF, Before) { return f.foreground().color() == QColor(255, 0, 0); }, InFile::Red },
        { "Show Colors by Ctrl+Shift+C", fontItem("Show Colors"), 0, "Ctrl+Shift+C", pickRedInColourPanel,
            [](CF f, BF, Before) { return f.foreground().color() == QColor(255, 0, 0); } },
        { "Show Fonts by Ctrl+T", fontItem("Show Fonts"), 0, "Ctrl+T", pickSerifInFontPanel,
            [](CF f, BF, Before) { return f.font().family() == QStringLiteral("DejaVu Serif"); },
            InFile::SerifFace },
        { "Center", textItem("Center"), 0, nullptr, nullptr,
            [](CF, BF b, Before) { return b.alignment() == Qt::AlignHCenter; }, InFile::Centred },
        { "Align Right", textItem("Align Right"), 0, nullptr, nullptr,
            [](CF, BF b, Before) { return (b.alignment() & Qt::AlignRight) != 0; } },
        { "Justify", textItem("Justify"), 0, nullptr, nullptr,
            [](CF, BF b, Before) { return b.alignment() == Qt::AlignJustify; } },
        { "Writing Direction: Paragraph Right to Left", directionItem("\tRight to Left"), 0, nullptr, nullptr,
            [](CF, BF b, Before) { return b.layoutDirection() == Qt::RightToLeft; } },
        { "Writing Direction: Selection Right to Left", directionItem("\tRight to Left"), 1, nullptr, nullptr,
            [rle](CF, BF, Before before) { return before == rle; }, InFile::Text,
            QStringLiteral("alpha ") + rle + QStringLiteral("beta") + pdf + QStringLiteral(" gamma") },
    };
}

class FormatCommand : public EditedText, public ::testing::WithParamInterface<FormatCase>
{
protected:
    // The format of "beta" in the box (after the embedding the selection's
    // writing direction puts before it).
    bool wordShows(const VRL_TextBox& box) const
    {
        const int at = box.plainText().indexOf(QStringLiteral("beta"));
        QTextCursor c(box.text());
        c.setPosition(at + 1);
        return GetParam().shows(c.charFormat(), c.blockFormat(), box.text()->characterAt(at - 1));
    }
};

// The written file's fonts as pdffonts lists them.
QString pdffonts(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), { path });
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The file's first page drawn at 72 dpi by the program, poppler and MuPDF.
std::vector<std::pair<const char*, QImage>> drawnByEveryReader(const QString& path, const QTemporaryDir& dir)
{
    QProcess pop;
    pop.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            path, dir.filePath(QStringLiteral("pop")) });
    pop.waitForFinished(60000);
    QProcess mu;
    mu.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
            QStringLiteral("-o"), dir.filePath(QStringLiteral("mu.png")), path, QStringLiteral("1") });
    mu.waitForFinished(60000);
    const auto back = plat::PDFDocument::fromFile(path);
    plat::PDFRenderOptions options;
    options.transparent = false;
    const auto drawn = back ? back->pageAtIndex(0)->render(options) : plat::PDFResult<QImage>(QImage());
    const QImage own = drawn.ok() ? drawn.value() : QImage();
    return { { "the program", own }, { "pdftoppm", QImage(dir.filePath(QStringLiteral("pop.png"))) },
        { "mutool", QImage(dir.filePath(QStringLiteral("mu.png"))) } };
}

} // namespace

// The command, run on the word "beta" of an edited text box by its menu item
// or its shortcut, changes the word's format (not its neighbours', not the
// text); after Escape one Undo takes it back and Redo brings it again; the
// file written keeps it.
TEST_P(FormatCommand, ChangesTheSelectedWordThenUndoRedoAndSave)
{
    const FormatCase& c = GetParam();
    auto box = newBox();
    ASSERT_TRUE(box);
    select(kWordAt, kWordLength);
    ASSERT_FALSE(wordShows(*box));
    if (c.keys) {
        w.shortcut(QKeySequence(QLatin1String(c.keys)));
    } else {
        QAction* item = nthItem(w, c.menu, c.nth);
        ASSERT_TRUE(item) << "no item";
        ASSERT_TRUE(item->isEnabled()) << "the item is disabled";
        item->trigger();
    }
    plat::EventPump::endEvent();
    if (c.then)
        c.then();
    plat::EventPump::endEvent();
    ASSERT_TRUE(box->isEditing());
    EXPECT_EQ(box->plainText(), c.text);
    EXPECT_TRUE(wordShows(*box));
    // The neighbours keep their format (the paragraph's is everybody's).
    const QTextCharFormat alpha = formatAt(*box, 0);
    EXPECT_EQ(alpha.fontWeight() >= QFont::DemiBold, false);
    EXPECT_FALSE(alpha.fontItalic());
    EXPECT_FALSE(alpha.fontUnderline());

    // A panel the command opened has the keyboard until the user comes back
    // to the text.
    QTest::keyClick(box->editor()->editorView(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());
    if (c.then) {
        plat::ColorPanel::shared()->hide();
        if (auto* fonts = plat::FontManager::shared()->fontPanel(false))
            fonts->hide();
    }
    ASSERT_TRUE(undoOrRedo(w, 0));
    EXPECT_EQ(box->plainText(), kText);
    EXPECT_FALSE(wordShows(*box));
    ASSERT_TRUE(undoOrRedo(w, 1));
    EXPECT_EQ(box->plainText(), c.text);
    EXPECT_TRUE(wordShows(*box));

    // File > Save As…
    ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save As…") }));
    plat::SavePanel* panel = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        for (auto* p : w.doc()->findChildren<plat::SavePanel*>())
            if (p->dialog() && p->dialog()->isVisible())
                panel = p;
        return panel != nullptr;
    }));
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("styled.pdf"));
    panel->save();
    const QString out = dir.filePath(QStringLiteral("styled.pdf"));
    ASSERT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !w.doc()->isSaving(); }, 20000));
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    const std::optional<QString> text = plat::testing::pdftotextText(out);
    ASSERT_TRUE(text);
    for (const char* word : { "alpha", "beta", "gamma" })
        EXPECT_TRUE(text->contains(QLatin1String(word))) << text->toStdString();

    const QString fonts = pdffonts(out);
    const QRectF b = box->bounds();
    switch (c.file) {
    case InFile::Text:
        break;
    case InFile::BoldFace:
        EXPECT_TRUE(fonts.contains(QStringLiteral("Bold"))) << fonts.toStdString();
        break;
    case InFile::ItalicFace:
        EXPECT_TRUE(fonts.contains(QStringLiteral("Oblique")) || fonts.contains(QStringLiteral("Italic")))
            << fonts.toStdString();
        break;
    case InFile::SerifFace:
        EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSerif"))) << fonts.toStdString();
        break;
    case InFile::Red:
    case InFile::Centred:
        for (const auto& [who, image] : drawnByEveryReader(out, dir)) {
            ASSERT_FALSE(image.isNull()) << who;
            int red = 0;
            int left = image.width();
            int right = 0;
            for (int y = int(image.height() - b.bottom()); y < int(image.height() - b.top()); ++y)
                for (int x = int(b.left()); x < int(b.right()); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    if (p.red() > 180 && p.green() < 90 && p.blue() < 90)
                        ++red;
                    if (qGray(p.rgb()) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            if (c.file == InFile::Red) {
                EXPECT_GT(red, 15) << who;
            } else {
                // As much room on either side of the line.
                const double before = left - b.left(), after = b.right() - right;
                EXPECT_GT(before, 5) << who;
                EXPECT_NEAR(before, after, 6) << who;
            }
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EditedText, FormatCommand, ::testing::ValuesIn(formatCases()),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        QString name = QLatin1String(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString());
        return name.toStdString();
    });

// ---- typing attributes, the free-text editor, style and ruler, the panels

// With nothing selected a command sets what is typed next; the box keeps
// the last point size chosen and the program the last text colour.
TEST_F(EditedText, CommandsWithoutASelectionSetWhatIsTypedNext)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    w.shortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    ASSERT_TRUE(w.choose(fontItem("Bigger")));
    w.window()->annotationPropertiesSegmentedControl()->menu(0)->actions().value(4)->trigger(); // blue
    QTest::keyClicks(editor(), QStringLiteral("xy"));
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("xy"));
    const QTextCharFormat typed = formatAt(*box, kText.size());
    EXPECT_TRUE(bold(typed));
    EXPECT_EQ(pointSize(typed), 13);
    EXPECT_EQ(typed.foreground().color(), QColor(0, 0, 255));
    EXPECT_FALSE(bold(formatAt(*box, kText.size() - 1)));
    EXPECT_EQ(box->lastPointSize(), 13);
    ASSERT_TRUE(shapes::lastUsedStyles() && shapes::lastUsedStyles()->textColor);
    EXPECT_EQ(*shapes::lastUsedStyles()->textColor, QColor(0, 0, 255));
}

// In a free-text annotation's editor (plain text) the font, colour and
// alignment go to the whole annotation; what plain text cannot carry is
// disabled, justified text too.
TEST_F(EditedText, TheFreeTextEditorStylesTheWholeAnnotation)
{
    auto annotation = editNewFreeText(QFont(QStringLiteral("DejaVu Sans"), 12));
    ASSERT_TRUE(annotation);
    VRL_PDFView* canvas = w.canvas();
    select(kWordAt, kWordLength);

    for (const QStringList& item : { fontItem("Underline"), fontSubItem("Kern", "Tighten"),
             fontSubItem("Ligature", "Use None"), fontSubItem("Baseline", "Superscript"), textItem("Justify"),
             textItem("Show Ruler"), directionItem("\tRight to Left") }) {
        QAction* a = nthItem(w, item, 0);
        ASSERT_TRUE(a) << item.join(QLatin1Char('>')).toStdString();
        EXPECT_FALSE(a->isEnabled()) << item.join(QLatin1Char('>')).toStdString();
    }
    ASSERT_TRUE(w.choose(fontItem("Bold")));
    EXPECT_GE(annotation->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(bold(formatAt(*canvas->textEditing().textBoxBeingEdited(), 0)));
    ASSERT_TRUE(w.choose(textItem("Center")));
    EXPECT_EQ(annotation->alignment(), plat::PDFTextAlignmentCenter);
    w.window()->annotationPropertiesSegmentedControl()->menu(0)->actions().value(0)->trigger(); // red
    EXPECT_EQ(annotation->fontColor(), QColor(255, 0, 0));
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("!"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(canvas->isEditingFreeTextAnnotation());
    EXPECT_EQ(annotation->contents(), kText + QStringLiteral("!"));
    EXPECT_GE(annotation->font().weight(), QFont::DemiBold);
}

// Copy Style and Paste Style carry a word's format to another; Copy Ruler
// and Paste Ruler a paragraph's indents, tabs and alignment to another; the
// ruler moves a paragraph's indent and places tab stops.
TEST_F(EditedText, StylesAndRulersAreCopiedAndTheRulerMovesIndents)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    select(0, 5);
    ASSERT_TRUE(w.choose(fontItem("Italic")));
    ASSERT_TRUE(w.choose(fontItem("Copy Style")));
    select(kWordAt, kWordLength);
    ASSERT_TRUE(w.choose(fontItem("Paste Style")));
    EXPECT_TRUE(formatAt(*box, kWordAt).fontItalic());
    EXPECT_FALSE(formatAt(*box, kText.size() - 1).fontItalic());

    // A second paragraph takes the first one's ruler.
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("delta"));
    QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(w.choose(textItem("Show Ruler")));
    VRL_TextBoxEditor* e = editor();
    ASSERT_TRUE(e && e->rulerShown());
    VRL_TextRuler* ruler = e->ruler();
    EXPECT_EQ(ruler->geometry().bottom() + 1, e->geometry().top());
    EXPECT_TRUE(ruler->geometry().contains(QPoint(e->geometry().left(), ruler->geometry().center().y())));
    EXPECT_EQ(nthItem(w, textItem("Hide Ruler"), 0) != nullptr, true);
    // Drag the left indent to 36 points, click a tab stop in at 100.
    const double scale = w.canvas()->scaleFactor();
    const QPointF left = ruler->markerPosition(VRL_TextRuler::Marker::LeftIndent);
    QTest::mousePress(ruler, Qt::LeftButton, {}, left.toPoint());
    QTest::mouseMove(ruler, (left + QPointF(36 * scale, 0)).toPoint());
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, (left + QPointF(36 * scale, 0)).toPoint());
    QTest::mouseClick(ruler, Qt::LeftButton, {},
        QPoint(int(std::lround(left.x() + 100 * scale)), VRL_TextRuler::kHeight - 4));
    ASSERT_EQ(QApplication::focusWidget(), e);
    const QTextBlockFormat first = box->text()->begin().blockFormat();
    EXPECT_NEAR(first.leftMargin(), 36, 1.5);
    ASSERT_EQ(first.tabPositions().size(), 1);
    EXPECT_NEAR(ruler->markerPoints(VRL_TextRuler::Marker::TabStop, 0), 100, 1.5);
    ASSERT_TRUE(w.choose(textItem("Center")));
    ASSERT_TRUE(w.choose(textItem("Copy Ruler")));
    QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(w.choose(textItem("Paste Ruler")));
    const QTextBlockFormat second = box->text()->lastBlock().blockFormat();
    EXPECT_NEAR(second.leftMargin(), 36, 1.5);
    EXPECT_EQ(second.tabPositions(), first.tabPositions());
    EXPECT_EQ(second.alignment(), Qt::AlignHCenter);

    // Ending the editing takes the ruler away; the indents stay undoable.
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_TRUE(ruler->isHidden());
    const QTextBlockFormat kept = box->text()->lastBlock().blockFormat();
    ASSERT_TRUE(undoOrRedo(w, 0));
    EXPECT_NE(box->text()->lastBlock().blockFormat(), kept);
}

// With nothing edited, the font and colour panels restyle the selected text
// boxes and free-text annotations, each pick one undo step; the ribbon's font
// segment is lit exactly while the font panel shows.
TEST_F(EditedText, PanelsRestyleSelectedTextObjects)
{
    // The program follows the panels in every document window it opened.
    VRL_AnnotationPropertiesRibbon::shared();
    plat::DocumentController::sharedIfAny()->addDocument(w.doc());
    // A font picked becomes the one of new text boxes: later tests get the
    // usual one back.
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QString key = QStringLiteral("DefaultTextBoxFontName");
    const plat::PlistValue usual = defaults.object(key);
    const std::shared_ptr<void> restore(nullptr, [&](void*) { defaults.setObject(key, usual); });
    auto box = newBox();
    ASSERT_TRUE(box);
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(box->isEditing());
    auto annotation = std::make_shared<VRL_PDFAnnotationFreeText>(QRectF(100, 400, 200, 60));
    annotation->setContents(QStringLiteral("free words"));
    annotation->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    w.doc()->undoableAddAnnotation(annotation, page, false);
    VRL_PDFView* canvas = w.canvas();
    canvas->setFocus();
    canvas->deselectAll(nullptr);
    canvas->selectObject({ nullptr, box }, false, true);
    canvas->selectObject({ annotation, nullptr }, true, true);
    ASSERT_EQ(canvas->selectedObjects().size(), 2);

    plat::SegmentedControl* ribbon = w.window()->annotationPropertiesSegmentedControl();
    w.shortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    plat::FontPanel* fonts = plat::FontManager::shared()->fontPanel(false);
    ASSERT_TRUE(fonts && fonts->isVisible());
    plat::EventPump::endEvent();
    EXPECT_TRUE(ribbon->isSelected(2));
    const int steps = undoManager()->undoCount();
    pickSerifInFontPanel();
    plat::EventPump::endEvent();
    EXPECT_EQ(formatAt(*box, 0).font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(annotation->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(undoManager()->undoCount(), steps + 1);
    fonts->close();
    plat::EventPump::endEvent();
    EXPECT_FALSE(ribbon->isSelected(2));
    // The user comes back to the document window.
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));

    w.shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    ASSERT_TRUE(plat::ColorPanel::shared()->isVisible());
    plat::ColorPanel::shared()->userPickedColor(QColor(0, 128, 0));
    plat::EventPump::endEvent();
    EXPECT_EQ(formatAt(*box, 0).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(annotation->fontColor(), QColor(0, 128, 0));
    plat::ColorPanel::shared()->hide();
    ASSERT_TRUE(undoOrRedo(w, 0));
    EXPECT_NE(formatAt(*box, 0).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(*box, 0).font().family(), QStringLiteral("DejaVu Serif"));
}

// On a word of an edited text box every text command of the Edit and Format
// menus that the program has is offered, except Ligature > Use All (Qt 6.4
// has no control of a font's optional ligatures) and Duplicate (boxes are
// not duplicated from inside their text), and Redo with nothing to redo;
// Paste Style and Paste Ruler once a style and a ruler were copied.
TEST_F(EditedText, EveryTextCommandIsOfferedOnASelectedWord)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    select(kWordAt, kWordLength);
    ASSERT_TRUE(w.choose(fontItem("Copy Style")));
    ASSERT_TRUE(w.choose(textItem("Copy Ruler")));
    plat::ActionDispatcher dispatcher;
    QWidget* e = editor();
    dispatcher.setChainStart([e] { return e; });
    const QSet<QString> notOffered
        = { QStringLiteral("useAllLigatures"), QStringLiteral("duplicate"), QStringLiteral("redo") };
    int offered = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const QString command = plat::MenuItemState::command(a);
            // The text commands of the edited text that the program has.
            if (!VRL_EditedTextCommands::has(command))
                continue;
            const bool enabled = dispatcher.validateAction(a);
            EXPECT_EQ(enabled, !notOffered.contains(command)) << command.toStdString();
            offered += enabled ? 1 : 0;
        }
    };
    for (const char* title : { "Edit", "Format" })
        walk(plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QLatin1String(title) }));
    EXPECT_GT(offered, 30);
}

// While the font panel shows, it shows the font where the insertion point is.
TEST_F(EditedText, TheFontPanelFollowsTheInsertionPoint)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    VRL_TextBoxEditor* e = editor();
    select(0, 5);
    ASSERT_TRUE(w.choose(fontItem("Bold")));
    ASSERT_TRUE(w.choose(fontItem("Show Fonts")));
    plat::FontManager* manager = plat::FontManager::shared();
    ASSERT_TRUE(manager->fontPanel(false) && manager->fontPanel(false)->isVisible());
    EXPECT_TRUE(manager->selectedFont().bold());
    // The user comes back to the text and moves into "gamma".
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    e->setFocus();
    QTest::keyClick(e, Qt::Key_End);
    EXPECT_FALSE(manager->selectedFont().bold());
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(manager->selectedFont().bold());
    manager->fontPanel(false)->hide();
}

// Escape that closes a menu of the menu bar only closes the menu: the text
// is still being edited and takes the typing.
TEST_F(EditedText, EscapeClosingAMenuLeavesTheEditingGoing)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    QMenuBar* bar = w.window()->windowMenuBar();
    QMenu* format = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Format") });
    ASSERT_TRUE(format);
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    QWidget* edited = editor();
    ASSERT_TRUE(edited);
    bar->setActiveAction(format->menuAction());
    ASSERT_TRUE(plat::EventPump::until([&] { return format->isVisible(); }));
    // The menu closes and leaves the bar the keyboard for a moment: the
    // editing goes on.
    QTest::keyClick(format, Qt::Key_Escape);
    ASSERT_TRUE(plat::EventPump::until([&] { return !format->isVisible(); }));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(w.canvas()->textEditing().editedView(), edited);
    QTest::keyClick(edited, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edited, QStringLiteral("!"));
    EXPECT_EQ(box->plainText(), kText + QStringLiteral("!"));
    // The editor's own Escape still ends the editing.
    QTest::keyClick(edited, Qt::Key_Escape);
    EXPECT_FALSE(box->isEditing());
}

// Show Fonts while editing shows the font and colour of the selected text:
// the family the text is drawn in and its colour, in a text box and in a
// free-text annotation alike.
TEST_F(EditedText, TheFontPanelShowsTheSelectionsFontAndColour)
{
    auto box = newBox();
    ASSERT_TRUE(box);
    select(0, 5);
    w.window()->annotationPropertiesSegmentedControl()->menu(0)->actions().value(4)->trigger(); // blue
    ASSERT_TRUE(w.choose(fontItem("Show Fonts")));
    plat::FontManager* manager = plat::FontManager::shared();
    plat::FontPanel* panel = manager->fontPanel(false);
    ASSERT_TRUE(panel && panel->isVisible());
    const QFont shown = panel->panelFont();
    const QFont drawn = VRL_TextFormatCommands::selectionFont(*editor());
    EXPECT_EQ(shown.family(), QFontInfo(drawn).family());
    EXPECT_EQ(shown.pointSizeF(), drawn.pointSizeF());
    const QColor coloured = formatAt(*box, 0).foreground().color();
    EXPECT_NE(coloured.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(panel->textColorWell()->color().rgb(), coloured.rgb());
    panel->hide();
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Escape);

    ASSERT_TRUE(editNewFreeText(QFont(QStringLiteral("Helvetica"), 15), QColor(0, 128, 0)));
    ASSERT_TRUE(w.choose(fontItem("Show Fonts")));
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->panelFont().family(), QFontInfo(QFont(QStringLiteral("Helvetica"))).family());
    EXPECT_EQ(panel->panelFont().pointSizeF(), 15);
    EXPECT_EQ(panel->textColorWell()->color().rgb(), QColor(0, 128, 0).rgb());
    panel->hide();
}
