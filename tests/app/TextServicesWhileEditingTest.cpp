// The Edit menu's text services on a text box edited in place, through the
// document window: transformations by the user's locale and Paste and Match
// Style, spelling in two languages (underlines, Check Document Now, the
// spelling panel), substitutions while typing with their remembered
// switches, and speaking. Each ends with Escape, Undo, Redo and Save As,
// and the written file is read back.
#include "ProgramWindow.h"

#include "model/VRL_PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/text/SpellChecker.h"
#include "platform/ui/SpellingPanel.h"
#include "platform/ui/SubstitutionsPanel.h"
#include "platform/ui/TextEditingServices.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

namespace {

using Services = plat::TextEditingServices;
using varnel::test::ProgramWindow;
using varnel::test::shownFilePanel;

QStringList edit(std::initializer_list<const char*> path)
{
    QStringList list { QStringLiteral("Edit") };
    for (const char* p : path)
        list << QString::fromUtf8(p);
    return list;
}

// Chooses the Edit menu's item whose title begins so ("Undo Typing").
bool chooseEditItem(ProgramWindow& w, const QString& prefix)
{
    QMenu* menu = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
    if (!menu)
        return false;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text().startsWith(prefix) && a->isEnabled()) {
            a->trigger();
            plat::EventPump::endEvent();
            return true;
        }
    return false;
}

class TextServicesWhileEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_locale = QLocale();
        // Factory switches, whatever an earlier test left.
        for (int s = 0; s <= int(Services::Setting::TextReplacement); ++s)
            plat::UserDefaults::standard().setObject(Services::defaultsKey(Services::Setting(s)), {});
        plat::SpellChecker::shared().setLanguage(QStringLiteral("en_US"));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        plat::SpellChecker::shared().setLanguage({});
        plat::SpellingPanel::shared().orderOut();
        plat::SubstitutionsPanel::shared().orderOut();
    }

    // A window on a blank page with a new text box being edited, holding text.
    std::shared_ptr<VRL_TextBox> openAndType(ProgramWindow& w, const QString& text)
    {
        const QString file = m_dir.filePath(QStringLiteral("Blank.pdf"));
        if (!plat::testing::writeFile(file, plat::testing::drawPdf([](QPainter&, QPdfWriter&) {}))
            || !w.open(file))
            return nullptr;
        w.canvas()->setScaleFactor(1.0);
        const auto page = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
        w.canvas()->goToPage(page);
        auto box = w.typeIntoNewTextBox(*page, text, QPoint(360, 80));
        // The typing was one event; the command comes in the next.
        plat::EventPump::endEvent();
        return box;
    }

    static VRL_TextBoxEditor* editor()
    {
        return qobject_cast<VRL_TextBoxEditor*>(QApplication::focusWidget());
    }

    static void select(const QString& word)
    {
        VRL_TextBoxEditor* e = editor();
        ASSERT_TRUE(e);
        const int at = e->toPlainText().indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor c = e->textCursor();
        c.setPosition(at);
        c.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }

    // Escape ends the editing; Undo takes the last change back to `before`,
    // Redo brings `after` again; Save As writes a file whose text holds it.
    void endUndoRedoAndSave(ProgramWindow& w, VRL_TextBox& box, const QString& before, const QString& after)
    {
        plat::EventPump::endEvent();
        w.shortcut(QKeySequence(Qt::Key_Escape));
        plat::EventPump::endEvent();
        ASSERT_FALSE(box.isEditing());
        EXPECT_EQ(box.plainText(), after);
        ASSERT_TRUE(chooseEditItem(w, QStringLiteral("Undo")));
        EXPECT_EQ(box.plainText(), before);
        ASSERT_TRUE(chooseEditItem(w, QStringLiteral("Redo")));
        EXPECT_EQ(box.plainText(), after);

        const QString out = m_dir.filePath(QStringLiteral("Saved %1.pdf").arg(++m_saves));
        ASSERT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save As…") }));
        plat::FilePanelDialog* panel = shownFilePanel();
        ASSERT_TRUE(panel);
        panel->setDirectory(m_dir.path());
        panel->nameField()->setText(QFileInfo(out).fileName());
        panel->accept();
        ASSERT_TRUE(
            plat::EventPump::until([&] { return QFileInfo::exists(out) && !w.doc()->isDocumentEdited(); }));
        const auto check = plat::testing::qpdfCheck(out);
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        const auto text = plat::testing::pdftotextText(out);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->simplified().contains(after.simplified())) << text->toStdString();
    }

    QTemporaryDir m_dir;
    QLocale m_locale;
    int m_saves = 0;
};

// Make Upper Case, Make Lower Case and Capitalize on the selection or the
// word at the insertion point, by the user's locale; Paste and Match Style
// by its shortcut. Each is one undo step.
TEST_F(TextServicesWhileEditing, TransformationsAndPasteAndMatchStyle)
{
    struct Case
    {
        const char* locale;
        QString typed;
        QString selected; // empty: the insertion point within `at`
        QString at;
        QStringList menu; // empty: Paste and Match Style by its shortcut
        QString expected;
    };
    const Case cases[] = {
        { "de_DE", QStringLiteral("Die straße hier"), QStringLiteral("straße"), {},
            edit({ "Transformations", "Make Upper Case" }), QStringLiteral("Die STRASSE hier") },
        { "tr_TR", QStringLiteral("Kent istanbul"), {}, QStringLiteral("stan"),
            edit({ "Transformations", "Capitalize" }), QStringLiteral("Kent İstanbul") },
        { "tr_TR", QStringLiteral("ISPARTA KAPI"), QStringLiteral("ISPARTA KAPI"), {},
            edit({ "Transformations", "Make Lower Case" }), QStringLiteral("ısparta kapı") },
        { "en_US", QStringLiteral("one word two"), QStringLiteral("word"), {}, {},
            QStringLiteral("one bold two") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        ProgramWindow w;
        const auto box = openAndType(w, c.typed);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->plainText(), c.typed);
        if (!c.selected.isEmpty()) {
            select(c.selected);
        } else {
            select(c.at);
            QTextCursor caret = editor()->textCursor();
            caret.clearSelection();
            editor()->setTextCursor(caret);
        }
        if (c.menu.isEmpty()) {
            // Rich, bold, red text on the clipboard comes in plain, in the
            // style of the text it replaces.
            auto* data = new QMimeData;
            data->setHtml(QStringLiteral("<b style=\"color:#ff0000\">bold</b>"));
            data->setText(QStringLiteral("bold"));
            QApplication::clipboard()->setMimeData(data);
            const QTextCharFormat before = editor()->textCursor().charFormat();
            ASSERT_TRUE(w.menuItem(edit({ "Paste and Match Style" }))->isEnabled());
            w.shortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+V")));
            QTextCursor at(editor()->document());
            at.setPosition(int(c.expected.indexOf(u"bold")) + 2);
            EXPECT_EQ(at.charFormat().fontWeight(), before.fontWeight());
            EXPECT_EQ(at.charFormat().foreground(), before.foreground());
        } else {
            ASSERT_TRUE(w.choose(c.menu));
        }
        plat::EventPump::endEvent();
        EXPECT_EQ(box->plainText(), c.expected);
        endUndoRedoAndSave(w, *box, c.typed, c.expected);
    }
}

// Misspelt words are underlined while typing (not the word being typed),
// Check Document Now selects the next one, and the spelling panel changes,
// ignores and learns them, in the language chosen in it.
TEST_F(TextServicesWhileEditing, SpellingInTwoLanguages)
{
    ProgramWindow w;
    const QString typed = QStringLiteral("This is a tset of the hosue");
    const auto box = openAndType(w, typed);
    ASSERT_TRUE(box);
    VRL_TextBoxEditor* e = editor();
    ASSERT_TRUE(e);
    const auto underlined = [&] {
        QStringList words;
        const QTextBlock block = e->document()->firstBlock();
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(r.start, r.length);
        return words;
    };
    EXPECT_EQ(underlined(), QStringList { "tset" }) << "the word being typed waits";
    QTest::keyClick(e, Qt::Key_Space);
    EXPECT_EQ(underlined(), (QStringList { "tset", "hosue" }));

    // The switch, remembered, takes the underlines away and back.
    QAction* whileTyping = w.menuItem(edit({ "Spelling and Grammar", "Check Spelling While Typing" }));
    ASSERT_TRUE(whileTyping && whileTyping->isChecked());
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Check Spelling While Typing" })));
    EXPECT_TRUE(underlined().isEmpty());
    EXPECT_FALSE(plat::UserDefaults::standard().boolFor(
        Services::defaultsKey(Services::Setting::ContinuousSpellChecking)));
    EXPECT_FALSE(w.menuItem(edit({ "Spelling and Grammar", "Check Spelling While Typing" }))->isChecked());
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Check Spelling While Typing" })));
    EXPECT_EQ(underlined(), (QStringList { "tset", "hosue" }));
    // No grammar checker: its item stays off.
    EXPECT_FALSE(w.menuItem(edit({ "Spelling and Grammar", "Check Grammar With Spelling" }))->isEnabled());

    // Check Document Now selects the next misspelt word, from the start again.
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Check Document Now" })));
    EXPECT_EQ(e->textCursor().selectedText(), QStringLiteral("tset"));

    // The panel: the selected misspelt word first, Ignore; then the next
    // with its guesses, Change.
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Show Spelling and Grammar" })));
    plat::SpellingPanel& panel = plat::SpellingPanel::shared();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.wordField()->text(), QStringLiteral("tset"));
    EXPECT_EQ(e->textCursor().selectedText(), QStringLiteral("tset"));
    panel.activateWindow();
    QTest::qWait(20);
    panel.ignoreButton()->click();
    ASSERT_TRUE(box->isEditing()) << "the panel works on the text being edited";
    EXPECT_EQ(panel.wordField()->text(), QStringLiteral("hosue"));
    const auto guesses = panel.guessList()->findItems(QStringLiteral("house"), Qt::MatchExactly);
    ASSERT_EQ(guesses.size(), 1);
    panel.guessList()->setCurrentItem(guesses.constFirst());
    EXPECT_EQ(panel.wordField()->text(), QStringLiteral("house"));
    panel.changeButton()->click();
    EXPECT_EQ(box->plainText(), QStringLiteral("This is a tset of the house "));
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("No misspelled words were found."));
    EXPECT_TRUE(underlined().isEmpty());

    // In German every English word is wrong but "is"-like ones it knows.
    panel.languagePopUp()->setCurrentText(QStringLiteral("de_DE"));
    EXPECT_TRUE(underlined().contains(QStringLiteral("house")));
    EXPECT_FALSE(underlined().contains(QStringLiteral("tset"))) << "ignored in this document";
    panel.languagePopUp()->setCurrentText(QStringLiteral("en_US"));
    EXPECT_TRUE(underlined().isEmpty());

    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    if (box->isEditing())
        e->setFocus();
    endUndoRedoAndSave(w, *box, typed + u' ', QStringLiteral("This is a tset of the house "));
}

// Substitutions while typing, each switch remembered and shown in the menu
// and the panel; Smart Copy/Paste when cutting a word; links in rich text
// only.
TEST_F(TextServicesWhileEditing, SubstitutionsWhileTyping)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    ProgramWindow w;
    const auto box = openAndType(w, QStringLiteral("\"Hi\" -- (c) one two three"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->plainText(), QStringLiteral("“Hi” — © one two three"));
    VRL_TextBoxEditor* e = editor();
    ASSERT_TRUE(e);

    // Smart Copy/Paste: the word cut takes one blank with it.
    select(QStringLiteral("two"));
    w.shortcut(QKeySequence::Cut);
    plat::EventPump::endEvent();
    EXPECT_EQ(box->plainText(), QStringLiteral("“Hi” — © one three"));

    // A link typed in rich text, once Smart Links is on.
    QAction* links = w.menuItem(edit({ "Substitutions", "Smart Links" }));
    ASSERT_TRUE(links && links->isEnabled() && !links->isChecked());
    ASSERT_TRUE(w.choose(edit({ "Substitutions", "Smart Links" })));
    e->moveCursor(QTextCursor::End);
    QTest::keyClicks(e, QStringLiteral(" www.example.org "));
    plat::EventPump::endEvent();
    QTextCursor inLink(e->document());
    inLink.setPosition(int(e->toPlainText().indexOf(u"example")));
    EXPECT_TRUE(inLink.charFormat().isAnchor());
    EXPECT_EQ(inLink.charFormat().anchorHref(), QStringLiteral("http://www.example.org"));
    // Correct Spelling Automatically, once on, corrects a word as it ends.
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Correct Spelling Automatically" })));
    QTest::keyClicks(e, QStringLiteral("teh "));
    EXPECT_TRUE(e->toPlainText().endsWith(QStringLiteral(" the "))) << e->toPlainText().toStdString();
    ASSERT_TRUE(w.choose(edit({ "Spelling and Grammar", "Correct Spelling Automatically" })));
    plat::EventPump::endEvent();
    // The free-text editor takes plain text: no links there.
    plat::UserInterfaceItem linkItem(QStringLiteral("toggleAutomaticLinkDetection"));
    EXPECT_FALSE(VRL_TextBoxEditor::sharedFreeTextEditor()->textServices()->validate(linkItem));

    // Smart Quotes off from the menu: remembered, shown in the panel, and
    // quotes typed stay straight.
    ASSERT_TRUE(w.menuItem(edit({ "Substitutions", "Smart Quotes" }))->isChecked());
    ASSERT_TRUE(w.choose(edit({ "Substitutions", "Smart Quotes" })));
    EXPECT_FALSE(
        plat::UserDefaults::standard().boolFor(Services::defaultsKey(Services::Setting::QuoteSubstitution)));
    ASSERT_TRUE(w.choose(edit({ "Substitutions", "Show Substitutions" })));
    plat::SubstitutionsPanel& panel = plat::SubstitutionsPanel::shared();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.switches().at(1)->isChecked());
    EXPECT_TRUE(panel.switches().at(2)->isChecked());
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    ASSERT_TRUE(box->isEditing());
    e->setFocus();
    const QString before = box->plainText();
    QTest::keyClicks(e, QStringLiteral("\"ok\""));
    const QString after = before + QStringLiteral("\"ok\"");
    EXPECT_EQ(box->plainText(), after);
    // The panel's switch turns it on again.
    panel.switches().at(1)->setChecked(true);
    EXPECT_TRUE(w.menuItem(edit({ "Substitutions", "Smart Quotes" }))->isChecked());
    endUndoRedoAndSave(w, *box, before, after);
}

// Start Speaking speaks the selection, or says why it cannot: never
// silence. Stop Speaking ends it.
TEST_F(TextServicesWhileEditing, SpeakingSpeaksOrSaysWhyNot)
{
    ProgramWindow w;
    const auto box = openAndType(w, QStringLiteral("Hello there"));
    ASSERT_TRUE(box);
    select(QStringLiteral("there"));
    EXPECT_FALSE(w.menuItem(edit({ "Speech", "Stop Speaking" }))->isEnabled());
    ASSERT_TRUE(w.choose(edit({ "Speech", "Start Speaking" })));
    plat::SpeechSynthesizer& speaker = Services::speaker();
    // Without an audio device (as on a machine without sound) the alert
    // comes at once; with one, the speech goes on until stopped.
    QMessageBox* alert = varnel::test::shownWidget<QMessageBox>(3000);
    ASSERT_TRUE(alert || speaker.isSpeaking()) << "neither speaking nor saying why";
    if (alert) {
        EXPECT_EQ(alert->text(), QStringLiteral("The text cannot be spoken."));
        EXPECT_FALSE(alert->informativeText().isEmpty());
        alert->accept();
        EXPECT_TRUE(box->isEditing()) << "reading why leaves the editing as it was";
    } else {
        ASSERT_TRUE(w.choose(edit({ "Speech", "Stop Speaking" })));
        EXPECT_TRUE(plat::EventPump::until([&] { return !speaker.isSpeaking(); }, 10000));
    }
    EXPECT_EQ(box->plainText(), QStringLiteral("Hello there"));
}

} // namespace
