/*
 * Adds spelling, smart typing, case changes and speech to a QTextEdit, as a child object that
 * filters its events. A key is first typed by the view and then handed to typed, which tries
 * substitutions, links and corrections in that order. Menu commands arrive through handlers
 * registered with ResponderChain, all enabled or disabled by validate. Settings live in
 * UserDefaults and are shared by all views, while two static pointers tell which services are
 * active and which are speaking. The spelling commands pass the word they work on through the
 * view's selection.
 */
#include "platform/ui/TextEditingServices.h"

#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/text/TextCaseTransform.h"
#include "platform/text/TextSubstitution.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SpellingPanel.h"
#include "platform/ui/SubstitutionsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <memory>
#include <utility>

namespace plat {

namespace {

// Under this name the view holds a pointer to its services, which is how of finds them.
constexpr const char* kServicesProperty = "plat_textEditingServices";
// Marks a window as belonging to the text services; isTextServicePanel reads it.
constexpr const char* kPanelProperty = "plat_textServicePanel";

// The services whose view last took the focus or was sent a panel or spelling command. The
// QPointer turns null when they are destroyed with their view.
QPointer<TextEditingServices>& activeServices()
{
    static QPointer<TextEditingServices> services;
    return services;
}

// The services that asked for the present speech. Kept apart from the active ones, because the
// focus can move to another view while speech goes on.
QPointer<TextEditingServices>& speakingServices()
{
    static QPointer<TextEditingServices> services;
    return services;
}

// Indexed by the numeric value of Setting, here and in registerFactoryValues, so the order must
// match that enumeration.
const char* const kSettingKeys[] = {
    "ContinuousSpellCheckingEnabled",
    "GrammarCheckingEnabled",
    "AutomaticSpellingCorrectionEnabled",
    "SmartInsertDeleteEnabled",
    "AutomaticQuoteSubstitutionEnabled",
    "AutomaticDashSubstitutionEnabled",
    "AutomaticLinkDetectionEnabled",
    "AutomaticTextReplacementEnabled",
};
constexpr const char* kReplacementsKey = "TextReplacements";

// Called by the constructor and by isOn, setOn and replacements, so the factory values are in
// place even if a setting is read before there is a view. The flag makes repeated calls cheap.
void registerFactoryValues()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Spelling is checked while typing; corrections, links and grammar wait
    // to be asked for; the smart substitutions are on.
    PlistDict values;
    values.insert(QLatin1String(kSettingKeys[0]), true);
    values.insert(QLatin1String(kSettingKeys[1]), false);
    values.insert(QLatin1String(kSettingKeys[2]), false);
    values.insert(QLatin1String(kSettingKeys[3]), true);
    values.insert(QLatin1String(kSettingKeys[4]), true);
    values.insert(QLatin1String(kSettingKeys[5]), true);
    values.insert(QLatin1String(kSettingKeys[6]), false);
    values.insert(QLatin1String(kSettingKeys[7]), true);
    PlistDict replacements;
    for (const auto& [from, to] : TextSubstitution::defaultReplacements())
        replacements.insert(from, to);
    values.insert(QLatin1String(kReplacementsKey), replacements);
    UserDefaults::standard().registerDefaults(values);
}

// The menu's switches and the settings they turn on and off.
const std::pair<const char*, TextEditingServices::Setting> kToggles[] = {
    { "toggleContinuousSpellChecking", TextEditingServices::Setting::ContinuousSpellChecking },
    { "toggleAutomaticSpellingCorrection", TextEditingServices::Setting::AutomaticSpellingCorrection },
    { "toggleSmartInsertDelete", TextEditingServices::Setting::SmartInsertDelete },
    { "toggleAutomaticQuoteSubstitution", TextEditingServices::Setting::QuoteSubstitution },
    { "toggleAutomaticDashSubstitution", TextEditingServices::Setting::DashSubstitution },
    { "toggleAutomaticLinkDetection", TextEditingServices::Setting::LinkDetection },
    { "toggleAutomaticTextReplacement", TextEditingServices::Setting::TextReplacement },
};

struct Command
{
    const char* name;
    void (TextEditingServices::*run)();
};

} // namespace

// Misspelt words underlined in the view's text (a layout format: the text
// itself and its undo history are untouched). The word being typed at the
// insertion point waits until it ends.
class SpellingHighlighter : public QSyntaxHighlighter
{
public:
    // Parented as a plain object, so it has no document yet; documentChanged attaches one.
    SpellingHighlighter(TextEditingServices* services)
        : QSyntaxHighlighter(static_cast<QObject*>(services))
        , m_services(services)
    {
        m_format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        m_format.setUnderlineColor(Qt::red);
    }

    bool on = false;

protected:
    void highlightBlock(const QString& text) override
    {
        // QSyntaxHighlighter drops a block's earlier formats before it calls this, so returning
        // without setting any also removes old underlines.
        if (!on || text.isEmpty())
            return;
        SpellChecker& checker = SpellChecker::shared();
        // Stays -1, which no word end can equal, when the view has no focus, has a selection or
        // has its insertion point in another block. All misspelt words of the block are then
        // underlined.
        int caret = -1;
        if (QTextEdit* view = m_services->view(); view && view->hasFocus()) {
            const QTextCursor c = view->textCursor();
            if (!c.hasSelection() && c.block() == currentBlock())
                caret = c.positionInBlock();
        }
        for (const SpellChecker::Range& r : checker.misspelledRanges(text, m_services->spellDocumentTag())) {
            // Ranges count from the start of the block, waitingWordEnd from the start of the
            // document. For a block at 40 with the insertion point 3 characters in, a word ending
            // there is left alone and 43 is noted.
            if (r.start + r.length != caret)
                setFormat(r.start, r.length, m_format);
            else
                waitingWordEnd = currentBlock().position() + caret;
        }
    }

public:
    // Where the misspelt word being typed ends (-1: none waits): once the
    // insertion point leaves it, it is underlined.
    int waitingWordEnd = -1;

private:
    TextEditingServices* m_services;
    QTextCharFormat m_format;
};

TextEditingServices::TextEditingServices(QTextEdit* view)
    : QObject(view)
    , m_view(view)
    , m_tag(SpellChecker::uniqueDocumentTag())
{
    registerFactoryValues();
    // Stored as a plain QObject pointer, so that of can read it back without a registered type and
    // check it with a cast.
    view->setProperty(kServicesProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    view->installEventFilter(this);
    static const Command commands[] = {
        { "pasteAsPlainText", &TextEditingServices::pasteAsPlainText },
        { "cut", &TextEditingServices::cut },
        { "showGuessPanel", &TextEditingServices::showGuessPanel },
        { "checkSpelling", &TextEditingServices::checkSpelling },
        { "orderFrontSubstitutionsPanel", &TextEditingServices::orderFrontSubstitutionsPanel },
        { "uppercaseWord", &TextEditingServices::uppercaseWord },
        { "lowercaseWord", &TextEditingServices::lowercaseWord },
        { "capitalizeWord", &TextEditingServices::capitalizeWord },
        { "startSpeaking", &TextEditingServices::startSpeaking },
        { "stopSpeaking", &TextEditingServices::stopSpeaking },
    };
    const auto validator = [this](UserInterfaceItem& item) { return validate(item); };
    for (const Command& c : commands)
        ResponderChain::registerHandler(
            view, QLatin1String(c.name), [this, run = c.run](QObject*) { (this->*run)(); }, validator);
    for (const auto& [name, setting] : kToggles)
        ResponderChain::registerHandler(
            view, QLatin1String(name), [this, s = setting](QObject*) { toggle(s); }, validator);

    // Must exist before the connections below and documentChanged, because the methods they call
    // use it without a check.
    m_highlighter = new SpellingHighlighter(this);
    connect(view, &QTextEdit::cursorPositionChanged, this, &TextEditingServices::caretMoved);
    // A switch changed in any view or panel reaches every view.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        // The other settings are read at the moment they are needed. This one alone changes what
        // is already drawn.
        if (key == defaultsKey(Setting::ContinuousSpellChecking))
            recheck();
    });
    documentChanged();
}

TextEditingServices::~TextEditingServices()
{
    // Ends the use of the tag taken in the constructor, the same one that ignored words are passed
    // with.
    SpellChecker::shared().closeSpellDocument(m_tag);
}

// Gives null for a null view and for one without services, where the property is not set and the
// cast yields null.
TextEditingServices* TextEditingServices::of(const QObject* view)
{
    return view ? qobject_cast<TextEditingServices*>(view->property(kServicesProperty).value<QObject*>())
                : nullptr;
}

TextEditingServices* TextEditingServices::active()
{
    return activeServices();
}

QString TextEditingServices::defaultsKey(Setting setting)
{
    return QLatin1String(kSettingKeys[int(setting)]);
}

bool TextEditingServices::isOn(Setting setting)
{
    registerFactoryValues();
    return UserDefaults::standard().boolFor(defaultsKey(setting));
}

void TextEditingServices::setOn(Setting setting, bool on)
{
    registerFactoryValues();
    UserDefaults::standard().setBool(defaultsKey(setting), on);
}

QList<QPair<QString, QString>> TextEditingServices::replacements()
{
    registerFactoryValues();
    QList<QPair<QString, QString>> list;
    const PlistDict stored = UserDefaults::standard().dictionaryFor(QLatin1String(kReplacementsKey));
    // The stored dictionary can hold other kinds of values, so entries that are not strings, or
    // have no short cut, are skipped.
    for (const auto& [from, to] : stored.items())
        if (!from.isEmpty() && to.type() == PlistValue::Type::String)
            list.append({ from, to.toString() });
    return list;
}

// Writes the list as one value, so callers must pass all the replacements they want to keep and
// not just the changed ones.
void TextEditingServices::setReplacements(const QList<QPair<QString, QString>>& replacements)
{
    PlistDict dict;
    for (const auto& [from, to] : replacements)
        if (!from.isEmpty())
            dict.insert(from, to);
    UserDefaults::standard().setObject(QLatin1String(kReplacementsKey), dict);
}

bool TextEditingServices::isTextServicePanel(const QWidget* window)
{
    return window && window->property(kPanelProperty).toBool();
}

bool TextEditingServices::isRichText() const
{
    return m_view && m_view->acceptRichText();
}

bool TextEditingServices::isEditable() const
{
    return m_view && !m_view->isReadOnly() && m_view->isEnabled();
}

// Returning true means that the view has been served already; the base call lets the event go on
// to it.
bool TextEditingServices::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        activeServices() = this;
    // The key sent again below comes through this filter too. m_inKey lets that second pass
    // through to the view, where it would otherwise be sent round without end.
    if (event->type() != QEvent::KeyPress || m_inKey)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Cut goes through the services: smart copy and paste takes the blank
    // left behind.
    if (key == QKeySequence::Cut) {
        cut();
        return true;
    }
    const QString text = key->text();
    // Only a single printable character without Control or Meta can start a substitution. Return,
    // Backspace, shortcuts and text of several characters take the normal way.
    if (text.size() != 1 || !text.front().isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return QObject::eventFilter(watched, event);
    // The view types the key first; what it typed may then be changed.
    m_inKey = true;
    QCoreApplication::sendEvent(m_view, key);
    m_inKey = false;
    // A key the view did not accept has typed nothing that could be changed.
    if (key->isAccepted())
        typed(text);
    // The view has had the key by now; passing it on would type the character twice.
    return true;
}

// Must run again when the view is given another document, since the highlighter stays on the one
// it was set to.
void TextEditingServices::documentChanged()
{
    if (!m_view)
        return;
    // Setting the document again takes the underlines off the one before.
    m_highlighter->on = isOn(Setting::ContinuousSpellChecking) && SpellChecker::shared().isAvailable();
    // A position noted in the previous document means nothing in the new one.
    m_highlighter->waitingWordEnd = -1;
    if (m_highlighter->document() != m_view->document()) {
        m_highlighter->setDocument(m_view->document());
        // Underlined at once, not on the next turn of the event loop: until
        // then the highlighter would let what is typed go unchecked.
        QMetaObject::invokeMethod(m_highlighter, "_q_delayedRehighlight", Qt::DirectConnection);
    } else {
        m_highlighter->rehighlight();
    }
}

void TextEditingServices::caretMoved()
{
    const int waiting = std::exchange(m_highlighter->waitingWordEnd, -1);
    if (waiting < 0 || !m_view || m_view->textCursor().position() == waiting)
        return;
    const QTextBlock block = m_view->document()->findBlock(waiting);
    if (block.isValid())
        m_highlighter->rehighlightBlock(block);
}

// Reads the switch again and checks the whole document. Needed after a word is ignored or learnt,
// as the text itself has not changed and nothing else would redraw it.
void TextEditingServices::recheck()
{
    if (!m_view)
        return;
    m_highlighter->on = isOn(Setting::ContinuousSpellChecking) && SpellChecker::shared().isAvailable();
    m_highlighter->rehighlight();
}

// ---- typing

void TextEditingServices::typed(const QString& text)
{
    // Expects the character to be in the document already. The insertion point is then just behind
    // it.
    if (!m_view || text.size() != 1 || !isEditable())
        return;
    QTextCursor caret = m_view->textCursor();
    if (caret.hasSelection())
        return;
    const QTextBlock block = caret.block();
    const QString line = block.text();
    const int end = caret.positionInBlock();
    // Makes sure that the character before the insertion point is the one typed, since the steps
    // below count back from it.
    if (end <= 0 || line.at(end - 1) != text.front())
        return;

    // Read afresh for each character, so a switch or replacement changed elsewhere counts from the
    // next key on.
    TextSubstitution::Settings settings;
    settings.smartQuotes = isOn(Setting::QuoteSubstitution);
    settings.smartDashes = isOn(Setting::DashSubstitution);
    settings.textReplacement = isOn(Setting::TextReplacement);
    settings.replacements = replacements();
    if (auto edit = TextSubstitution::afterTyping(line, end, settings)) {
        // The edit counts from the start of the block, hence the block's position is added. At
        // most one change is made for each key, so links and corrections are not tried after it.
        replaceRange(block.position() + edit->start, edit->length, edit->text);
        return;
    }
    // Links and corrections wait for the character that ends a word, since before that the word
    // may still grow.
    if (!TextSubstitution::isWordSeparator(text.front()))
        return;
    if (isOn(Setting::LinkDetection) && isRichText())
        if (auto link = TextSubstitution::linkBefore(line, end - 1)) {
            // A cursor of its own, so that the view's insertion point stays where the user is
            // typing.
            QTextCursor c(m_view->document());
            c.setPosition(block.position() + link->start);
            c.setPosition(block.position() + link->start + link->length, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setAnchor(true);
            f.setAnchorHref(link->url);
            f.setFontUnderline(true);
            f.setForeground(m_view->palette().color(QPalette::Link));
            // Merging sets just the link's properties and keeps the font and size the text had.
            c.mergeCharFormat(f);
            return;
        }
    if (isOn(Setting::AutomaticSpellingCorrection)) {
        // The separator is at end - 1, which is also where the word stops. After "see teh " end is
        // 8, wordEnd is 7 and the loop walks start back to 4, so the word is "teh".
        const int wordEnd = end - 1;
        int start = wordEnd;
        // Straight and curly apostrophes count as part of a word, so "don't" is looked up whole. A
        // digit ends the word.
        while (start > 0
            && (line.at(start - 1).isLetter() || line.at(start - 1) == u'\''
                || line.at(start - 1) == QChar(0x2019)))
            --start;
        const QString word = line.mid(start, wordEnd - start);
        // Single letters are left alone, and a misspelt word for which the checker has no
        // correction stays as typed.
        if (word.size() > 1 && !SpellChecker::shared().isCorrect(word, m_tag))
            if (auto right = SpellChecker::shared().correction(word))
                replaceRange(block.position() + start, int(word.size()), *right);
    }
}

void TextEditingServices::replaceRange(int start, int length, const QString& text)
{
    // The replacement takes the style of the characters it replaces.
    QTextCursor c(m_view->document());
    // charFormat describes the character before the position, so the first replaced character is
    // read from start + 1. With nothing to replace, the character before start gives the style.
    c.setPosition(start + (length > 0 ? 1 : 0));
    const QTextCharFormat format = c.charFormat();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    // Removal and insertion become one step of the undo history.
    c.beginEditBlock();
    c.insertText(text, format);
    c.endEditBlock();
}

// Tells whether a blank is to be added before and after a paste, by comparing the adjusted text
// with the original. If smartPasteText turns "big" into " big", the answer is true and false.
std::pair<bool, bool> TextEditingServices::pasteBlanks(const QMimeData* source) const
{
    if (!m_view || !source || !source->hasText() || !isOn(Setting::SmartInsertDelete))
        return { false, false };
    const QTextCursor c = m_view->textCursor();
    QTextDocument* doc = m_view->document();
    const int from = c.selectionStart();
    const int to = c.selectionEnd();
    const QChar before = from > 0 ? doc->characterAt(from - 1) : QChar();
    // characterCount includes the final paragraph end. In a document holding "abc" it is 4, so at
    // position 3 there is no character after and a null one is used.
    const QChar after = to < doc->characterCount() - 1 ? doc->characterAt(to) : QChar();
    const QString pasted = source->text();
    const QString smart = TextSubstitution::smartPasteText(pasted, before, after);
    if (smart == pasted)
        return { false, false };
    return { smart.startsWith(u' ') && !pasted.startsWith(u' '),
        smart.endsWith(u' ') && !pasted.endsWith(u' ') };
}

// ---- commands

void TextEditingServices::pasteAsPlainText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!m_view || !data || !data->hasText() || !isEditable())
        return;
    QString text = data->text();
    // Asked before anything is inserted, because the answer depends on the characters around the
    // present selection.
    const auto [before, after] = pasteBlanks(data);
    if (before)
        text.prepend(u' ');
    if (after)
        text.append(u' ');
    QTextCursor c = m_view->textCursor();
    // The style at the insertion point: of the first character selected, or
    // of the character before the insertion point.
    QTextCursor at(m_view->document());
    at.setPosition(c.hasSelection() ? c.selectionStart() + 1 : c.position());
    const QTextCharFormat format = at.charFormat();
    c.beginEditBlock();
    c.insertText(text, format);
    c.endEditBlock();
    // textCursor returned a copy, so it is set back to put the insertion point behind the pasted
    // text.
    m_view->setTextCursor(c);
}

void TextEditingServices::cut()
{
    if (!m_view)
        return;
    QTextCursor c = m_view->textCursor();
    if (!c.hasSelection())
        return;
    // Copied before the check for editing, so that Cut in a read-only view still copies. It also
    // comes before the range is widened, which keeps the extra blank off the clipboard.
    m_view->copy();
    if (!isEditable())
        return;
    QTextDocument* doc = m_view->document();
    int from = c.selectionStart();
    int to = c.selectionEnd();
    if (isOn(Setting::SmartInsertDelete)) {
        const QChar before = from > 0 ? doc->characterAt(from - 1) : QChar();
        const QChar after = to < doc->characterCount() - 1 ? doc->characterAt(to) : QChar();
        const QString cutText = c.selectedText();
        // Text that begins or ends with a blank takes its own spacing along, so no neighbouring
        // blank is removed with it.
        if (!cutText.isEmpty() && !cutText.front().isSpace() && !cutText.back().isSpace()
            && TextSubstitution::smartDeleteTakesBlank(before, after)) {
            // Prefers the blank before the cut. Cutting "big" from "a big dog" covers 2 to 5; if a
            // blank is to go, from becomes 1 and "a dog" is left.
            if (before == u' ')
                --from;
            else
                ++to;
        }
    }
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.beginEditBlock();
    c.removeSelectedText();
    c.endEditBlock();
    m_view->setTextCursor(c);
}

void TextEditingServices::showGuessPanel()
{
    // Set here too, and not just when the focus arrives, so that a command sent to a view without
    // the focus also works on that view.
    activeServices() = this;
    SpellingPanel& panel = SpellingPanel::shared();
    panel.setProperty(kPanelProperty, true);
    if (m_view)
        panel.placeBeside(m_view->window());
    panel.orderFront();
    // A misspelt word already selected (by Check Document Now, say) is the
    // panel's first, not skipped for the next one.
    std::optional<QString> word = selectedMisspelling();
    // The search runs only if no misspelt word is selected, because it moves the selection.
    // Without a result the panel is given an empty optional.
    panel.showMisspelling(word ? word : findNextMisspelling());
}

std::optional<QString> TextEditingServices::selectedMisspelling() const
{
    if (!m_view)
        return std::nullopt;
    const QTextCursor c = m_view->textCursor();
    if (!c.hasSelection())
        return std::nullopt;
    const QString text = m_view->document()->toPlainText();
    const auto range = SpellChecker::shared().nextMisspelledWord(text, c.selectionStart(), false, m_tag);
    // The word found must match the selection at both ends. A selection that covers part of a
    // misspelt word, or more than it, does not count.
    if (!range || range->start != c.selectionStart() || range->start + range->length != c.selectionEnd())
        return std::nullopt;
    return text.mid(range->start, range->length);
}

// Selects the next misspelt word, or beeps if there is none. The panel is brought up to date if it
// is open but is not opened.
void TextEditingServices::checkSpelling()
{
    activeServices() = this;
    const std::optional<QString> word = findNextMisspelling();
    if (!word)
        Beep::play();
    if (SpellingPanel::shared().isVisible())
        SpellingPanel::shared().showMisspelling(word);
}

void TextEditingServices::orderFrontSubstitutionsPanel()
{
    activeServices() = this;
    SubstitutionsPanel& panel = SubstitutionsPanel::shared();
    panel.setProperty(kPanelProperty, true);
    if (m_view)
        panel.placeBeside(m_view->window());
    panel.orderFront();
}

void TextEditingServices::toggle(Setting setting)
{
    setOn(setting, !isOn(setting));
}

// Selects the word it returns. changeSelectedWord, ignoreSelectedWord and learnSelectedWord rely
// on that selection.
std::optional<QString> TextEditingServices::findNextMisspelling()
{
    if (!m_view)
        return std::nullopt;
    const QString text = m_view->document()->toPlainText();
    // Searching from the end of the selection makes repeated calls go on to the next word instead
    // of finding the same one again.
    const int from = m_view->textCursor().selectionEnd();
    // The plain text has one character for each document position, paragraph ends included, so the
    // range found can be used directly for a cursor.
    const auto range = SpellChecker::shared().nextMisspelledWord(text, from, true, m_tag);
    if (!range)
        return std::nullopt;
    QTextCursor c(m_view->document());
    c.setPosition(range->start);
    c.setPosition(range->start + range->length, QTextCursor::KeepAnchor);
    m_view->setTextCursor(c);
    m_view->ensureCursorVisible();
    return text.mid(range->start, range->length);
}

void TextEditingServices::changeSelectedWord(const QString& word)
{
    if (!m_view || !isEditable() || word.isEmpty())
        return;
    const QTextCursor c = m_view->textCursor();
    if (!c.hasSelection())
        return;
    const int start = c.selectionStart();
    replaceRange(start, c.selectionEnd() - start, word);
    QTextCursor after(m_view->document());
    // Placed behind the new word, so that the next search does not start inside it.
    after.setPosition(start + int(word.size()));
    m_view->setTextCursor(after);
}

void TextEditingServices::ignoreSelectedWord()
{
    if (!m_view)
        return;
    // Ignoring is tied to this document's tag, while learning below passes no tag.
    SpellChecker::shared().ignoreWord(m_view->textCursor().selectedText(), m_tag);
    recheck();
}

void TextEditingServices::learnSelectedWord()
{
    if (!m_view)
        return;
    SpellChecker::shared().learnWord(m_view->textCursor().selectedText());
    recheck();
}

// Works on a copy of the view's cursor, so picking the word does not change what the user has
// selected. Without a view it returns a null cursor, which has no selection, so callers need to
// test only for that.
QTextCursor TextEditingServices::wordOrSelection() const
{
    if (!m_view)
        return {};
    QTextCursor c = m_view->textCursor();
    if (c.hasSelection())
        return c;
    c.select(QTextCursor::WordUnderCursor);
    return c;
}

void TextEditingServices::uppercaseWord()
{
    transform(TextCaseTransform::Kind::Upper);
}

void TextEditingServices::lowercaseWord()
{
    transform(TextCaseTransform::Kind::Lower);
}

void TextEditingServices::capitalizeWord()
{
    transform(TextCaseTransform::Kind::Capitalize);
}

void TextEditingServices::transform(TextCaseTransform::Kind kind)
{
    QTextCursor range = wordOrSelection();
    // Also covers a missing view, which gives a cursor without a selection, so m_view can be used
    // below.
    if (!range.hasSelection() || !isEditable())
        return;
    const QLocale locale;
    const int start = range.selectionStart();
    const int end = range.selectionEnd();
    QTextDocument* doc = m_view->document();
    // Each run of one style keeps its style; capitalising follows the words
    // across runs.
    struct Piece
    {
        int start, length;
        QString text;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    // True when the range begins inside a word, as with "llo" selected in "hello", so that its
    // first letter is not taken for the start of a word.
    bool inWord = start > 0 && doc->characterAt(start - 1).isLetterOrNumber();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Cuts the run down to the range. For a run from 10 to 20 and a range from 15 to 40,
            // from is 15, to is 20 and the text is taken from offset 5 for 5 characters.
            const int from = std::max(start, f.position());
            const int to = std::min(end, f.position() + f.length());
            if (from >= to)
                continue;
            const QString text = f.text().mid(from - f.position(), to - from);
            // Capitalising a piece depends on whether a word runs into it.
            const QString changed = kind == TextCaseTransform::Kind::Capitalize
                ? TextCaseTransform::capitalizedPiece(text, inWord, locale)
                : TextCaseTransform::transformed(text, kind, locale);
            // Updated for unchanged pieces too, since the next run may continue the same word.
            inWord = TextCaseTransform::endsInWord(text);
            if (changed != text)
                pieces.append({ from, to - from, changed, f.charFormat() });
        }
        // A word does not run on into the next paragraph.
        inWord = false;
    }
    // Nothing would change, so no empty step is added to the undo history.
    if (pieces.isEmpty())
        return;
    // One undo step; pieces replaced from the end, so that earlier
    // positions hold.
    QTextCursor c(doc);
    c.beginEditBlock();
    int growth = 0;
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        c.setPosition(it->start);
        c.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
        c.insertText(it->text, it->format);
        // A change of case can alter the length: if "ß" becomes "SS", the end of the selection has
        // to move by one.
        growth += int(it->text.size()) - it->length;
    }
    c.endEditBlock();
    // The transformed text stays selected.
    QTextCursor selection(doc);
    selection.setPosition(start);
    selection.setPosition(end + growth, QTextCursor::KeepAnchor);
    m_view->setTextCursor(selection);
}

// One synthesizer serves all views and belongs to the application object. Its signal does not say
// who asked for the speech, so the handler looks that up in speakingServices.
SpeechSynthesizer& TextEditingServices::speaker()
{
    static SpeechSynthesizer* synthesizer = [] {
        auto* s = new SpeechSynthesizer(qApp);
        QObject::connect(s, &SpeechSynthesizer::didFinishSpeaking, s, [](bool, const QString& error) {
            TextEditingServices* services = speakingServices();
            // Cleared before the failure is reported, so that the report already finds no speech
            // under way. If the services are gone, the pointer is null and nothing is reported.
            speakingServices() = nullptr;
            if (services && !error.isEmpty())
                services->reportSpeechFailure(error);
        });
        return s;
    }();
    return *synthesizer;
}

void TextEditingServices::startSpeaking()
{
    if (!m_view)
        return;
    const QTextCursor c = m_view->textCursor();
    // Speaks the selection, or the whole document if nothing is selected. The text is taken now,
    // so later edits do not change what is spoken.
    const QString text = c.hasSelection() ? c.selection().toPlainText() : m_view->document()->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    if (!SpeechSynthesizer::isAvailable()) {
        reportSpeechFailure(SpeechSynthesizer::unavailableReason());
        return;
    }
    SpeechSynthesizer& s = speaker();
    if (s.isSpeaking()) {
        // What is being spoken stops; the new text follows once it has.
        s.stopSpeaking();
        // Shared with the handler, which needs the connection to remove itself after one use.
        // Otherwise each later end of speech would start this text again.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(
            &s, &SpeechSynthesizer::didFinishSpeaking, this,
            [this, once, text] {
                disconnect(*once);
                // The queued connection brings this here from the event loop, after the
                // synthesizer has finished sending its signal.
                speak(text);
            },
            Qt::QueuedConnection);
        return;
    }
    speak(text);
}

void TextEditingServices::speak(const QString& text)
{
    // Set before starting, so that a failure signalled during the start finds its receiver. It is
    // taken back if the start is refused.
    speakingServices() = this;
    if (!speaker().startSpeaking(text)) {
        speakingServices() = nullptr;
        const QString why = SpeechSynthesizer::unavailableReason();
        // An empty reason means that speech is available as such, so the refusal is put down to
        // the engine being busy.
        reportSpeechFailure(
            why.isEmpty() ? plat::tr(kDefaultStringsTable, "The speech engine is busy.") : why);
    }
}

// The synthesizer is shared, so this also ends speech that another view started.
void TextEditingServices::stopSpeaking()
{
    speaker().stopSpeaking();
}

void TextEditingServices::reportSpeechFailure(const QString& reason)
{
    emit speakingFailed(reason);
    auto* alert = new Alert;
    alert->setMessageText(plat::tr(kDefaultStringsTable, "The text cannot be spoken."));
    alert->setInformativeText(reason);
    // Speech can fail after the view is gone; the alert then has no window to attach to.
    alert->beginSheet(m_view ? m_view->window() : nullptr, [](int) {});
    // Reading why leaves the text being edited as it was.
    if (QMessageBox* box = alert->messageBox())
        box->setProperty(kPanelProperty, true);
}

// Answers whether a command is enabled and sets the tick of a switch, which happens even if the
// switch turns out to be disabled. The switches come first because their state does not depend on
// a view.
bool TextEditingServices::validate(UserInterfaceItem& item)
{
    const QString& command = item.command();
    for (const auto& [name, setting] : kToggles)
        if (command == QLatin1String(name)) {
            item.setState(isOn(setting) ? Qt::Checked : Qt::Unchecked);
            // Links need rich text; the spelling switches need a dictionary.
            if (setting == Setting::LinkDetection)
                return isRichText();
            if (setting == Setting::ContinuousSpellChecking
                || setting == Setting::AutomaticSpellingCorrection)
                return SpellChecker::shared().isAvailable();
            return true;
        }
    if (!m_view)
        return false;
    if (command == u"pasteAsPlainText") {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return isEditable() && data && data->hasText();
    }
    if (command == u"cut")
        return isEditable() && m_view->textCursor().hasSelection();
    if (command == u"showGuessPanel" || command == u"checkSpelling")
        return SpellChecker::shared().isAvailable();
    // The same conditions as in transform, so an enabled case command finds something to work on.
    if (command == u"uppercaseWord" || command == u"lowercaseWord" || command == u"capitalizeWord")
        return isEditable() && wordOrSelection().hasSelection();
    if (command == u"startSpeaking")
        return !m_view->document()->isEmpty();
    if (command == u"stopSpeaking")
        return speaker().isSpeaking();
    // Left for orderFrontSubstitutionsPanel, which needs nothing but a view.
    return true;
}

} // namespace plat
