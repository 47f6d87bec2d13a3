// The spell checker of the text views: words are checked with Hunspell and
// the dictionaries the system has (Debian's hunspell-LANG packages in
// /usr/share/hunspell, or the user's own in the XDG data folders' "hunspell"
// folder), one per language ("en_US", "de_DE"). The Hunspell library is
// opened on first use, so that a program that never checks a word never
// loads it.
//
// Words the user learns are kept in one word list for every language (the
// file "spelling/LocalDictionary" of the application's data folder); words
// ignored are ignored for one document (a tag from uniqueDocumentTag) until
// that document is closed.
//
// Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace plat {

class SpellChecker
{
public:
    struct Range
    {
        int start = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    // The program's spell checker.
    static SpellChecker& shared();

    // A checker reading dictionaries from these folders (the first holding a
    // language wins) and keeping learned words in learnedWordsFile (none:
    // learned words are kept in memory only).
    SpellChecker(QStringList dictionaryFolders, QString learnedWordsFile);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The folders the shared checker reads: the user's, then the system's.
    static QStringList standardDictionaryFolders();

    // Whether Hunspell and at least one dictionary are here; why not, in
    // words for a user.
    bool isAvailable();
    QString unavailableReason();

    // Languages with a dictionary, sorted ("de_DE", "en_US"). The folders
    // are listed again only when one of them changed (a dictionary installed
    // or removed while the program runs), looked at most four times a second.
    QStringList availableLanguages() const;
    // The language checked when none is named: the one chosen, else the one
    // that best fits the user's locale (its language and country, then its
    // language, then English, then the first there is).
    QString language() const;
    void setLanguage(const QString& language);
    static QString bestLanguage(const QLocale& locale, const QStringList& available);

    // Whether the word is spelt right (learned words and words ignored in
    // the document count as right).
    bool isCorrect(const QString& word, int documentTag = 0, const QString& language = {});
    // Guesses for a misspelt word, best first (at most ten).
    QStringList guesses(const QString& word, const QString& language = {});
    // The word a misspelt word is corrected to when spelling is corrected
    // automatically: the best guess when it is close (at most two letters
    // changed, added, removed or swapped), none otherwise.
    std::optional<QString> correction(const QString& word, const QString& language = {});

    // The misspelt words of the text, in order. Words holding digits and web
    // or mail addresses are not checked.
    QList<Range> misspelledRanges(const QString& text, int documentTag = 0, const QString& language = {});
    // The first misspelt word at or after position from, wrapping to the
    // start of the text when wrap is set.
    std::optional<Range> nextMisspelledWord(
        const QString& text, int from, bool wrap, int documentTag = 0, const QString& language = {});

    void learnWord(const QString& word);
    void unlearnWord(const QString& word);
    bool hasLearnedWord(const QString& word) const;
    void ignoreWord(const QString& word, int documentTag);
    void closeSpellDocument(int documentTag);
    static int uniqueDocumentTag();

private:
    struct Dictionary;
    Dictionary* dictionary(const QString& language);
    bool checkWithDictionary(Dictionary& d, const QString& word);
    void readLearnedWords();
    void writeLearnedWords() const;

    QStringList m_folders;
    QString m_learnedFile;
    QString m_language;
    QHash<QString, std::shared_ptr<Dictionary>> m_dictionaries;
    // The languages last listed, the folders' times then, and when they
    // were last compared.
    mutable QStringList m_languages;
    mutable QList<qint64> m_folderTimes;
    mutable QElapsedTimer m_lastLook;
    // Counts the listings that changed the languages: a language that could
    // not be opened before is tried again after one.
    mutable quint64 m_listings = 0;
    quint64 m_dictionariesListing = 0;
    QSet<QString> m_learned;
    QHash<int, QSet<QString>> m_ignored;
    bool m_learnedRead = false;
    // Whether the learned words file was read whole (or is not there yet).
    bool m_learnedWritable = false;
};

} // namespace plat
