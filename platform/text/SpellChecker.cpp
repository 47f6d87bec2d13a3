/*
 * Checks words against Hunspell dictionaries, together with a learned word list and words ignored
 * per document. Queries first read the learned words, then get a Dictionary from dictionary(),
 * which opens it on first use and keeps it. Whole texts are cut into words by forEachWord(), and
 * each answer from Hunspell is cached in its Dictionary. Learned and ignored words are tested
 * outside that cache, so changing them needs no clearing. availableLanguages() watches the folders
 * and counts changes in m_listings, which tells dictionary() when to retry languages that failed
 * to open.
 */
#include "platform/text/SpellChecker.h"

#include "platform/base/SafeFiles.h"
#include "platform/base/SharedLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell/hunspell.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace plat {

namespace {

struct HunspellApi
{
    decltype(&Hunspell_create) create = nullptr;
    decltype(&Hunspell_destroy) destroy = nullptr;
    decltype(&Hunspell_spell) spell = nullptr;
    decltype(&Hunspell_suggest) suggest = nullptr;
    decltype(&Hunspell_free_list) freeList = nullptr;
    decltype(&Hunspell_get_dic_encoding) encoding = nullptr;
};

// Used through a Dictionary whose handle was created, which dictionary() does after
// hunspellLibrary().load() has succeeded.
HunspellApi hunspell;

SharedLibrary& hunspellLibrary()
{
    static SharedLibrary library(QStringLiteral(VARNEL_HUNSPELL_LIBRARY),
        QStringLiteral("Spelling (Hunspell)"),
        {
            SharedLibrary::function("Hunspell_create", hunspell.create),
            SharedLibrary::function("Hunspell_destroy", hunspell.destroy),
            SharedLibrary::function("Hunspell_spell", hunspell.spell),
            SharedLibrary::function("Hunspell_suggest", hunspell.suggest),
            SharedLibrary::function("Hunspell_free_list", hunspell.freeList),
            SharedLibrary::function("Hunspell_get_dic_encoding", hunspell.encoding),
        });
    return library;
}

// A cache of answers larger than this is started again.
constexpr int kCacheLimit = 200000;
// The longest word given to Hunspell (it refuses longer ones anyway).
constexpr int kLongestWord = 100;

// Judges a whole run of text between spaces, because word boundaries would cut an address into
// pieces that look like misspelt words.
bool isAddressChunk(QStringView chunk)
{
    return chunk.contains(u"://") || chunk.contains(u'@') || chunk.startsWith(u"www.", Qt::CaseInsensitive);
}

bool hasDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// Optimal string alignment distance, case-insensitive.
int editDistance(const QString& a0, const QString& b0)
{
    // Folding case first makes "english" and "English" 0 apart, so a correction that changes just
    // the case counts as close.
    const QString a = a0.toCaseFolded();
    const QString b = b0.toCaseFolded();
    const int n = int(a.size());
    const int m = int(b.size());
    // d[i][j] is the distance between the first i letters of a and the first j of b. Row 0 and
    // column 0 are the cost of adding or removing everything.
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (int i = 0; i <= n; ++i)
        d[size_t(i)][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][size_t(j)] = j;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({ d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                d[size_t(i - 1)][size_t(j - 1)] + cost });
            // Two swapped neighbours cost 1 instead of 2. For "teh" and "the" the last cell takes
            // d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = v;
        }
    return d[size_t(n)][size_t(m)];
}

// The words of the text that are checked, in order.
template <typename F> void forEachWord(const QString& text, F&& visit)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        int end = i;
        while (end < n && !text.at(end).isSpace())
            ++end;
        if (end == i)
            break;
        const QStringView chunk = QStringView(text).mid(i, end - i);
        if (!isAddressChunk(chunk)) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Word, chunk.data(), int(chunk.size()));
            int start = -1;
            for (qsizetype p = finder.position(); p >= 0; p = finder.toNextBoundary()) {
                const auto reasons = finder.boundaryReasons();
                // The end is handled before the start, since one boundary can close a word and
                // open the next.
                if (start >= 0 && (reasons & QTextBoundaryFinder::EndOfItem)) {
                    const QStringView word = chunk.mid(start, p - start);
                    // Leaves out items that do not begin with a letter, and words with digits such
                    // as "x86".
                    if (word.front().isLetter() && !hasDigit(word))
                        if (!visit(i + start, int(p) - start))
                            return;
                    start = -1;
                }
                if (reasons & QTextBoundaryFinder::StartOfItem)
                    start = int(p);
            }
        }
        i = end;
    }
}

} // namespace

// An open Hunspell dictionary with its text conversion and past answers. The cache sits here
// because a word can be right in one language and wrong in another.
struct SpellChecker::Dictionary
{
    Hunhandle* handle = nullptr;
    // Encoder and decoder are set together or not at all; without them text passes as UTF-8.
    std::optional<QStringEncoder> encoder;
    std::optional<QStringDecoder> decoder;
    QHash<QString, bool> answers;

    ~Dictionary()
    {
        if (handle)
            hunspell.destroy(handle);
    }

    QByteArray encode(const QString& s) { return encoder ? QByteArray(encoder->encode(s)) : s.toUtf8(); }
    QString decode(const char* s)
    {
        const QByteArray bytes(s);
        return decoder ? QString(decoder->decode(bytes)) : QString::fromUtf8(bytes);
    }
};

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker(standardDictionaryFolders(),
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("spelling/LocalDictionary")));
    return checker;
}

SpellChecker::SpellChecker(QStringList dictionaryFolders, QString learnedWordsFile)
    : m_folders(std::move(dictionaryFolders))
    , m_learnedFile(std::move(learnedWordsFile))
{
}

SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::standardDictionaryFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("hunspell"));
    // Added for systems whose data locations leave it out. removeDuplicates() keeps the first
    // occurrence, so the user's folders stay ahead.
    folders << QStringLiteral("/usr/share/hunspell");
    folders.removeDuplicates();
    return folders;
}

bool SpellChecker::isAvailable()
{
    // The library is tried first, so the folders are not listed when Hunspell cannot be loaded.
    return hunspellLibrary().load() && !availableLanguages().isEmpty();
}

QString SpellChecker::unavailableReason()
{
    if (!hunspellLibrary().load())
        return hunspellLibrary().errorString();
    if (availableLanguages().isEmpty())
        return QStringLiteral("No spelling dictionary is installed (Hunspell's dictionaries, such as the "
                              "package hunspell-en-us).");
    return {};
}

QStringList SpellChecker::availableLanguages() const
{
    constexpr qint64 kLookInterval = 250; // ms
    // Callers ask for every word checked, so within the interval the last list is returned without
    // touching the disk.
    if (m_lastLook.isValid() && m_lastLook.elapsed() < kLookInterval)
        return m_languages;
    m_lastLook.start();
    QList<qint64> times;
    times.reserve(m_folders.size());
    for (const QString& folder : m_folders) {
        const QFileInfo info(folder);
        // A folder that does not exist counts as -1, so its later creation shows up as a change.
        times << (info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1);
    }
    // Adding or removing a file changes its folder's time. The test of m_listings forces a first
    // listing even when there are no folders and both time lists are empty.
    if (m_listings > 0 && times == m_folderTimes)
        return m_languages;
    // These times were read before the listing, so a change made during it is noticed at a later
    // look.
    m_folderTimes = times;
    QSet<QString> found;
    for (const QString& folder : m_folders) {
        const QDir dir(folder);
        for (const QString& dic : dir.entryList({ QStringLiteral("*.dic") }, QDir::Files | QDir::Readable)) {
            const QString language = QFileInfo(dic).completeBaseName();
            // Hunspell needs both files, and hyph_ files hold hyphenation patterns, not words.
            // en_US.dic beside en_US.aff gives "en_US".
            if (!language.startsWith(u"hyph_") && dir.exists(language + QStringLiteral(".aff")))
                found.insert(language);
        }
    }
    QStringList languages(found.begin(), found.end());
    languages.sort();
    // Grows when the list differs, not whenever a folder's time does. The first listing always
    // counts, even if it finds nothing.
    if (m_listings == 0 || languages != m_languages)
        ++m_listings;
    m_languages = languages;
    return m_languages;
}

// Goes from the closest match to the loosest. With de_BE and de_DE there, de_AT gets de_DE; with
// en_US and sv_SE, sv_FI gets sv_SE, as there is no sv_SV; with de_DE and en_US, fr_CA gets en_US.
QString SpellChecker::bestLanguage(const QLocale& locale, const QStringList& available)
{
    if (available.isEmpty())
        return {};
    const QString name = locale.name(); // "de_DE"
    if (available.contains(name))
        return name;
    const QString prefix = name.section(u'_', 0, 0);
    // The language's home country first (German: de_DE, not de_BE).
    if (const QString home = prefix + u'_' + prefix.toUpper(); available.contains(home))
        return home;
    for (const QString& language : available)
        if (language.section(u'_', 0, 0) == prefix)
            return language;
    if (available.contains(QStringLiteral("en_US")))
        return QStringLiteral("en_US");
    return available.constFirst();
}

QString SpellChecker::language() const
{
    const QStringList available = availableLanguages();
    // A chosen language whose dictionary is gone is passed over but not forgotten, so it applies
    // again once the dictionary is back.
    if (!m_language.isEmpty() && available.contains(m_language))
        return m_language;
    return bestLanguage(QLocale(), available);
}

void SpellChecker::setLanguage(const QString& language)
{
    m_language = language;
}

// Gives the dictionary of a language, or null when there is none. The pointer belongs to
// m_dictionaries, where opened dictionaries stay as long as the checker lives.
SpellChecker::Dictionary* SpellChecker::dictionary(const QString& language0)
{
    const QString language = language0.isEmpty() ? this->language() : language0;
    if (language.isEmpty())
        return nullptr;
    // Dictionaries came or went: languages that could not be opened may be
    // there now.
    availableLanguages();
    if (m_dictionariesListing != m_listings) {
        m_dictionariesListing = m_listings;
        // Drops just the null entries, which stand for languages that failed to open. Opened ones
        // stay, along with their cached answers.
        m_dictionaries.removeIf([](const auto& entry) { return !entry.value(); });
    }
    if (auto it = m_dictionaries.constFind(language); it != m_dictionaries.constEnd())
        return it->get();
    std::shared_ptr<Dictionary> d;
    if (hunspellLibrary().load()) {
        for (const QString& folder : m_folders) {
            const QDir dir(folder);
            const QString aff = dir.filePath(language + QStringLiteral(".aff"));
            const QString dic = dir.filePath(language + QStringLiteral(".dic"));
            if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
                continue;
            d = std::make_shared<Dictionary>();
            d->handle
                = hunspell.create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            // A pair Hunspell cannot open does not end the search: a later folder may hold the
            // same language.
            if (!d->handle) {
                d.reset();
                continue;
            }
            const QByteArray encoding = hunspell.encoding(d->handle);
            // Hunspell takes and returns bytes in the dictionary's own encoding, so one that is
            // not UTF-8 needs converters both ways.
            if (encoding.compare("UTF-8", Qt::CaseInsensitive) != 0) {
                QStringEncoder encoder(encoding.constData());
                QStringDecoder decoder(encoding.constData());
                if (encoder.isValid() && decoder.isValid()) {
                    d->encoder.emplace(std::move(encoder));
                    d->decoder.emplace(std::move(decoder));
                }
            }
            break;
        }
    }
    // A language that cannot be opened is remembered as such.
    m_dictionaries.insert(language, d);
    return d.get();
}

// Asks Hunspell once per word and remembers the answer. Learned and ignored words are the caller's
// business and must stay out of the cache, or unlearning a word would have no effect.
bool SpellChecker::checkWithDictionary(Dictionary& d, const QString& word)
{
    if (auto it = d.answers.constFind(word); it != d.answers.constEnd())
        return *it;
    if (d.answers.size() > kCacheLimit)
        d.answers.clear();
    // A word of more than 100 characters counts as right without asking Hunspell; one of exactly
    // 100 is still checked.
    bool right = word.size() > kLongestWord;
    if (!right) {
        // Typographic apostrophes are checked as the dictionaries spell them.
        QString plain = word;
        plain.replace(QChar(0x2019), u'\'');
        const QByteArray bytes = d.encode(plain);
        right = hunspell.spell(d.handle, bytes.constData()) != 0;
    }
    // Stored under the word as written, so the curly and the straight apostrophe forms have
    // separate entries.
    d.answers.insert(word, right);
    return right;
}

bool SpellChecker::isCorrect(const QString& word, int documentTag, const QString& language)
{
    if (word.isEmpty())
        return true;
    // Learned and ignored words are tried before dictionary(), so a hit does not open one.
    readLearnedWords();
    if (m_learned.contains(word) || m_ignored.value(documentTag).contains(word))
        return true;
    Dictionary* d = dictionary(language);
    // Without a dictionary nothing is called wrong.
    return !d || checkWithDictionary(*d, word);
}

QStringList SpellChecker::guesses(const QString& word, const QString& language)
{
    Dictionary* d = dictionary(language);
    if (!d || word.isEmpty() || word.size() > kLongestWord)
        return {};
    char** list = nullptr;
    const QByteArray bytes = d->encode(word);
    const int n = hunspell.suggest(d->handle, &list, bytes.constData());
    QStringList result;
    // The strings belong to Hunspell, so they are decoded into copies before freeList releases
    // them. Duplicates are removed after the cut at ten, so fewer may remain.
    for (int i = 0; i < n && result.size() < 10; ++i)
        result << d->decode(list[i]);
    if (list)
        hunspell.freeList(d->handle, &list, n);
    result.removeDuplicates();
    return result;
}

std::optional<QString> SpellChecker::correction(const QString& word, const QString& language)
{
    if (isCorrect(word, 0, language))
        return std::nullopt;
    const QStringList list = guesses(word, language);
    // Hunspell can offer words far from the one typed; a limit of 2 keeps those from replacing it
    // unasked. "teh" becomes "the" at distance 1.
    if (list.isEmpty() || editDistance(word, list.constFirst()) > 2)
        return std::nullopt;
    return list.constFirst();
}

QList<SpellChecker::Range> SpellChecker::misspelledRanges(
    const QString& text, int documentTag, const QString& language)
{
    QList<Range> ranges;
    // Learned words, dictionary and ignored words are fetched once for the whole text, not for
    // each word.
    readLearnedWords();
    Dictionary* d = dictionary(language);
    if (!d)
        return ranges;
    const QSet<QString> ignored = m_ignored.value(documentTag);
    forEachWord(text, [&](int start, int length) {
        const QString word = text.mid(start, length);
        if (!m_learned.contains(word) && !ignored.contains(word) && !checkWithDictionary(*d, word))
            ranges.append({ start, length });
        return true;
    });
    return ranges;
}

// One pass serves both answers: first keeps the earliest misspelt word before from, after the
// earliest at or behind it. With misspelt words at 3 and 20, from 10 gives 20; from 25 gives 3
// with wrap and nothing without.
std::optional<SpellChecker::Range> SpellChecker::nextMisspelledWord(
    const QString& text, int from, bool wrap, int documentTag, const QString& language)
{
    readLearnedWords();
    Dictionary* d = dictionary(language);
    if (!d)
        return std::nullopt;
    const QSet<QString> ignored = m_ignored.value(documentTag);
    std::optional<Range> first;
    std::optional<Range> after;
    forEachWord(text, [&](int start, int length) {
        // Once a word to wrap to is known, the others before from need no check. A word that
        // begins before from and reaches past it counts as before.
        if (start < from && first)
            return true;
        const QString word = text.mid(start, length);
        if (m_learned.contains(word) || ignored.contains(word) || checkWithDictionary(*d, word))
            return true;
        if (start >= from) {
            after = Range { start, length };
            return false;
        }
        first = Range { start, length };
        return true;
    });
    if (after)
        return after;
    return wrap ? first : std::nullopt;
}

void SpellChecker::readLearnedWords()
{
    if (m_learnedRead)
        return;
    // Set before the reading, so a file that cannot be read is tried, and warned about, once.
    m_learnedRead = true;
    if (m_learnedFile.isEmpty())
        return;
    // A word a line. A file that is not read (far too large for a word
    // list, no regular file, unreadable) is never written over: the words
    // learned meanwhile are kept for this session only.
    m_learnedWritable = !QFileInfo::exists(m_learnedFile) && !QFileInfo(m_learnedFile).isSymLink();
    // With no file there is nothing to read, and the first learned word may create it. A link to a
    // file that is gone also fails exists(), so isSymLink() keeps it from counting as absent.
    if (m_learnedWritable)
        return;
    QString why;
    const std::optional<QByteArray> data = readRegularFile(m_learnedFile, 16 * 1024 * 1024, &why);
    if (!data) {
        qWarning("The learned words file %s is not read (%s); it is left as it is, and words learned now "
                 "are kept until the program quits.",
            qPrintable(m_learnedFile), qPrintable(why));
        return;
    }
    m_learnedWritable = true;
    for (const QByteArray& line : data->split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            m_learned.insert(word);
    }
}

// Writes the whole list anew. Sorting gives a steady order, since a QSet has none: "foo" and "bar"
// are stored as "bar" and "foo", one to a line. An empty set leaves a single line break, which
// reads back as no words.
void SpellChecker::writeLearnedWords() const
{
    if (m_learnedFile.isEmpty() || !m_learnedWritable)
        return;
    QDir().mkpath(QFileInfo(m_learnedFile).absolutePath());
    QStringList words(m_learned.begin(), m_learned.end());
    words.sort();
    QSaveFile file(m_learnedFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write((words.join(u'\n') + u'\n').toUtf8());
        file.commit();
    }
}

void SpellChecker::learnWord(const QString& word)
{
    // The list must be read before anything is added: the write replaces the whole file and would
    // drop the words not yet read.
    readLearnedWords();
    const QString w = word.trimmed();
    // A line break inside a word would come back as two words. A word already known causes no
    // write.
    if (w.isEmpty() || w.contains(u'\n') || m_learned.contains(w))
        return;
    m_learned.insert(w);
    writeLearnedWords();
}

void SpellChecker::unlearnWord(const QString& word)
{
    readLearnedWords();
    if (m_learned.remove(word.trimmed()))
        writeLearnedWords();
}

bool SpellChecker::hasLearnedWord(const QString& word) const
{
    // The list is loaded on first need, even from this const query, so the cast lets it fill the
    // members.
    const_cast<SpellChecker*>(this)->readLearnedWords();
    return m_learned.contains(word);
}

void SpellChecker::ignoreWord(const QString& word, int documentTag)
{
    // Kept in memory under the document's tag and never written to the file.
    if (!word.isEmpty())
        m_ignored[documentTag].insert(word);
}

void SpellChecker::closeSpellDocument(int documentTag)
{
    m_ignored.remove(documentTag);
}

int SpellChecker::uniqueDocumentTag()
{
    // Starts at 1, which leaves 0 to callers that name no document.
    static std::atomic<int> next { 1 };
    return next++;
}

} // namespace plat
