// The Edit menu's text services on a text view (a QTextEdit): Paste and
// Match Style; spelling (misspelt words underlined while typing, Check
// Document Now, the spelling panel, correction while typing); substitutions
// while typing (smart quotes, dashes and links, text replacement, smart copy
// and paste) and their panel; upper case, lower case and capitalised text by
// the user's locale; speaking the text aloud.
//
// Made for a view, it answers the menu commands through the responder chain
// (handlers with validators registered on the view), so they reach the view
// while it has the keyboard focus, and watches the keys typed into the view
// (substitutions, smart cut). The view tells it what is pasted
// (pasteBlanks()) and when it takes another text document
// (documentChanged()). Every switch is a setting of the user's
// defaults, shared by all views. Main thread only.
#pragma once

#include "platform/text/SpellChecker.h"
#include "platform/text/TextCaseTransform.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QObject>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include <optional>
#include <utility>

class QMimeData;

namespace plat {

class SpeechSynthesizer;
class SpellingHighlighter;

class TextEditingServices : public QObject
{
    Q_OBJECT
public:
    enum class Setting {
        ContinuousSpellChecking,
        GrammarChecking,
        AutomaticSpellingCorrection,
        SmartInsertDelete,
        QuoteSubstitution,
        DashSubstitution,
        LinkDetection,
        TextReplacement,
    };

    explicit TextEditingServices(QTextEdit* view);
    ~TextEditingServices() override;

    // The services of a view, none when it has none.
    static TextEditingServices* of(const QObject* view);
    // The services of the view that last had the keyboard focus (the panels
    // work on it); none when that view is gone.
    static TextEditingServices* active();

    QTextEdit* view() const { return m_view; }

    // The settings, as the user's defaults keep them (registered with their
    // factory values on first use).
    static bool isOn(Setting setting);
    static void setOn(Setting setting, bool on);
    static QString defaultsKey(Setting setting);
    // Text replacement's short cuts and what they become, in order.
    static QList<QPair<QString, QString>> replacements();
    static void setReplacements(const QList<QPair<QString, QString>>& replacements);

    // Whether a panel window keeps the text view editing while it is active
    // (the spelling and substitutions panels work on the view).
    static bool isTextServicePanel(const QWidget* window);

    // ---- what the view reports
    // The user typed text (one key press) at the insertion point (called
    // after the view took the key).
    void typed(const QString& text);
    // Blanks to add before and after a paste of source at the insertion
    // point (smart copy and paste).
    std::pair<bool, bool> pasteBlanks(const QMimeData* source) const;
    // The view works on another text document now.
    void documentChanged();

    // ---- commands
    void pasteAsPlainText();
    void cut();
    void showGuessPanel();
    void checkSpelling();
    void orderFrontSubstitutionsPanel();
    void toggle(Setting setting);
    void uppercaseWord();
    void lowercaseWord();
    void capitalizeWord();
    void startSpeaking();
    void stopSpeaking();
    bool validate(UserInterfaceItem& item);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- the spelling panel's work on the view
    // Selects the next misspelt word after the selection (wrapping around)
    // and returns it; none when the text has none.
    std::optional<QString> findNextMisspelling();
    // The selection when it is exactly one misspelt word; none otherwise.
    std::optional<QString> selectedMisspelling() const;
    // The selected text, replaced by word (one undo step).
    void changeSelectedWord(const QString& word);
    void ignoreSelectedWord();
    void learnSelectedWord();
    // Rechecks the whole text (after the language or the word lists changed).
    void recheck();
    int spellDocumentTag() const { return m_tag; }
    // Whether the view takes rich text (links need it).
    bool isRichText() const;
    bool isEditable() const;
    // The synthesizer that speaks for every view.
    static SpeechSynthesizer& speaker();

signals:
    // Speaking could not start or play: why, in words for a user.
    void speakingFailed(const QString& reason);

private:
    void transform(TextCaseTransform::Kind kind);
    // The selection, else the word at the insertion point; empty when
    // there is neither.
    QTextCursor wordOrSelection() const;
    void replaceRange(int start, int length, const QString& text);
    void caretMoved();
    void speak(const QString& text);
    void reportSpeechFailure(const QString& reason);

    QPointer<QTextEdit> m_view;
    SpellingHighlighter* m_highlighter = nullptr;
    int m_tag = 0;
    bool m_inKey = false;
};

} // namespace plat
