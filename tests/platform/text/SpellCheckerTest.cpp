// The spell checker on Debian's English and German dictionaries: words right
// and wrong in each language (the German one is not UTF-8), guesses, the
// words skipped, learned and ignored words, and the walk from one misspelt
// word to the next.
#include "platform/text/SpellChecker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

using plat::SpellChecker;

class SpellCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_checker = std::make_unique<SpellChecker>(SpellChecker::standardDictionaryFolders(), learnedFile());
        ASSERT_TRUE(m_checker->isAvailable()) << m_checker->unavailableReason().toStdString();
        const QStringList languages = m_checker->availableLanguages();
        ASSERT_TRUE(
            languages.contains(QStringLiteral("en_US")) && languages.contains(QStringLiteral("de_DE")))
            << "run scripts/install-deps.sh (hunspell-en-us, hunspell-de-de)";
    }
    QString learnedFile() const { return m_dir.filePath(QStringLiteral("spelling/LocalDictionary")); }

    QTemporaryDir m_dir;
    std::unique_ptr<SpellChecker> m_checker;
};

TEST_F(SpellCheckerTest, ChecksWordsInTwoLanguages)
{
    struct Case
    {
        const char* language;
        QString word;
        bool right;
    };
    const Case cases[] = {
        { "en_US", QStringLiteral("house"), true },
        { "en_US", QStringLiteral("hosue"), false },
        { "en_US", QStringLiteral("Haus"), false },
        { "en_US", QStringLiteral("don't"), true },
        { "en_US", QStringLiteral("don\u2019t"), true },
        { "de_DE", QStringLiteral("Haus"), true },
        { "de_DE", QStringLiteral("Straße"), true },
        { "de_DE", QStringLiteral("Übermut"), true },
        { "de_DE", QStringLiteral("Strasze"), false },
        { "de_DE", QStringLiteral("house"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_checker->isCorrect(c.word, 0, QLatin1String(c.language)), c.right)
            << c.language << " " << c.word.toStdString();
    // Guesses come back in the dictionary's own encoding, decoded.
    EXPECT_TRUE(m_checker->guesses(QStringLiteral("hosue"), QStringLiteral("en_US")).contains(u"house"));
    EXPECT_TRUE(m_checker->guesses(QStringLiteral("Strase"), QStringLiteral("de_DE")).contains(u"Straße"));
    // Automatic correction takes only a close guess.
    EXPECT_EQ(m_checker->correction(QStringLiteral("teh"), QStringLiteral("en_US")), QStringLiteral("the"));
    EXPECT_EQ(m_checker->correction(QStringLiteral("house"), QStringLiteral("en_US")), std::nullopt);
    EXPECT_EQ(m_checker->correction(QStringLiteral("xqzvbnwk"), QStringLiteral("en_US")), std::nullopt);
    // The language of the user's locale is checked when none is named.
    const QStringList languages = m_checker->availableLanguages();
    EXPECT_EQ(
        SpellChecker::bestLanguage(QLocale(QStringLiteral("de_AT")), languages), QStringLiteral("de_DE"));
    EXPECT_EQ(
        SpellChecker::bestLanguage(QLocale(QStringLiteral("ja_JP")), languages), QStringLiteral("en_US"));
}

TEST_F(SpellCheckerTest, FindsMisspeltWordsButSkipsAddressesAndNumbers)
{
    const QString text = QStringLiteral(
        "Ths is a tset of www.exampel.com, mail nobdy@exampel.org and 3rd 2x pages.\nAnother lnie");
    const auto ranges = m_checker->misspelledRanges(text, 0, QStringLiteral("en_US"));
    QStringList words;
    for (const auto& r : ranges)
        words << text.mid(r.start, r.length);
    EXPECT_EQ(words, (QStringList { "Ths", "tset", "lnie" }));

    // From a position on, wrapping to the start.
    const auto next = m_checker->nextMisspelledWord(text, 5, false, 0, QStringLiteral("en_US"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->start, text.indexOf(u"tset"));
    EXPECT_FALSE(m_checker->nextMisspelledWord(text, int(text.size()), false, 0, QStringLiteral("en_US")));
    const auto wrapped
        = m_checker->nextMisspelledWord(text, int(text.size()), true, 0, QStringLiteral("en_US"));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->start, 0);
}

TEST_F(SpellCheckerTest, LearnedWordsAreKeptAndIgnoredWordsBelongToOneDocument)
{
    const QString word = QStringLiteral("Varnelish");
    const int tag = SpellChecker::uniqueDocumentTag();
    const int other = SpellChecker::uniqueDocumentTag();
    EXPECT_FALSE(m_checker->isCorrect(word, tag, QStringLiteral("en_US")));
    m_checker->ignoreWord(word, tag);
    EXPECT_TRUE(m_checker->isCorrect(word, tag, QStringLiteral("en_US")));
    EXPECT_FALSE(m_checker->isCorrect(word, other, QStringLiteral("en_US")));
    m_checker->closeSpellDocument(tag);
    EXPECT_FALSE(m_checker->isCorrect(word, tag, QStringLiteral("en_US")));

    m_checker->learnWord(word);
    EXPECT_TRUE(m_checker->isCorrect(word, other, QStringLiteral("de_DE")));
    // A checker started later reads the word back.
    SpellChecker later(SpellChecker::standardDictionaryFolders(), learnedFile());
    EXPECT_TRUE(later.hasLearnedWord(word));
    EXPECT_EQ(later.misspelledRanges(word + QStringLiteral(" hosue"), 0, QStringLiteral("en_US")).size(), 1);
    later.unlearnWord(word);
    SpellChecker third(SpellChecker::standardDictionaryFolders(), learnedFile());
    EXPECT_FALSE(third.hasLearnedWord(word));
}

// The folders are not listed at every word, yet a dictionary installed while
// the program runs is found, also for a language asked for before.
TEST_F(SpellCheckerTest, ADictionaryInstalledLaterIsFound)
{
    const QString folder = m_dir.filePath(QStringLiteral("dictionaries"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SpellChecker checker({ folder }, QString());
    EXPECT_TRUE(checker.availableLanguages().isEmpty());
    EXPECT_TRUE(
        checker.isCorrect(QStringLiteral("hosue"), 0, QStringLiteral("en_US"))); // nothing to check with
    QString source;
    for (const QString& system : SpellChecker::standardDictionaryFolders())
        if (QFile::exists(system + QStringLiteral("/en_US.dic")))
            source = system;
    ASSERT_FALSE(source.isEmpty());
    for (const char* ending : { ".aff", ".dic" })
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/en_US") + QLatin1String(ending),
            folder + QStringLiteral("/en_US") + QLatin1String(ending)));
    QThread::msleep(300);
    EXPECT_EQ(checker.availableLanguages(), QStringList { QStringLiteral("en_US") });
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("hosue"), 0, QStringLiteral("en_US")));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("house"), 0, QStringLiteral("en_US")));
}

// A learned words file that is not read (larger than a word list can be) is
// never written over: a word learned then is kept for the session only.
TEST_F(SpellCheckerTest, AFileNotReadIsNotWrittenOver)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(learnedFile()).absolutePath()));
    QByteArray big;
    for (int i = 0; big.size() <= 16 * 1024 * 1024; ++i)
        big += "word" + QByteArray::number(i) + "\n";
    {
        QFile f(learnedFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(big), big.size());
    }
    m_checker->learnWord(QStringLiteral("Varnelish"));
    EXPECT_TRUE(m_checker->hasLearnedWord(QStringLiteral("Varnelish")));
    QFile f(learnedFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), big.size());
    EXPECT_TRUE(f.readAll() == big);
}

} // namespace
