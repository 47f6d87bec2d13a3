/*
 * Looks up texts by table, English key and an optional note that tells equal keys apart, first
 * with no translation installed and then with a German test table. One list of lookups drives both
 * runs, so each entry has to hold for both. Installed tables act on the whole process, which is
 * why the tests call removeAll() before relying on English and after using German.
 */
#include "platform/l10n/Strings.h"
#include "platform/l10n/LanguageLoader.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// One lookup with its expected text in either state. Where english and german are equal, the entry
// checks that a missing translation falls back to the key.
struct Lookup
{
    const char* table;
    const char* key;
    const char* disambiguation; // or null
    const char* english; // what shows without a translation
    const char* german; // with the test table installed
};

// The fallbacks of the menu bar's table, and the translated entries.
const Lookup kLookups[] = {
    { "MainMenu", "Center", "noun", "Center", "Mitte" },
    { "MainMenu", "Center", "verb", "Center", "Zentrieren" },
    { "MainMenu", "  Page List", nullptr, "  Page List", "  Seitenliste" },
    { "MainMenu", "Page List", nullptr, "Page List", "Page List" }, // blanks are part of the key
    { "MainMenu", "\tLeft to Right", nullptr, "\tLeft to Right", "\tLinks nach rechts" },
    { "MainMenu", "Zoom In", nullptr, "Zoom In", "Vergrößern" },
    { "MainMenu", "Zoom Out", nullptr, "Zoom Out", "Zoom Out" }, // missing entry: English
    { "Localizable", "Failed to open document.", nullptr, "Failed to open document.",
        "Das Dokument konnte nicht geöffnet werden." },
    { "UnitTypes", "Zoom In", nullptr, "Zoom In", "Zoom In" }, // tables are separate
};

QString lookup(const Lookup& l)
{
    // The form without a note is a separate call, so a null pointer is not passed on as text.
    return l.disambiguation ? tr(l.table, l.key, l.disambiguation) : tr(l.table, l.key);
}

} // namespace

TEST(Strings, WithoutATranslationTheEnglishTextShows)
{
    LanguageLoader::removeAll();
    for (const Lookup& l : kLookups) {
        EXPECT_EQ(lookup(l), QString::fromUtf8(l.english)) << l.key;
        // QString overloads behave the same.
        EXPECT_EQ(l.disambiguation ? tr(QString::fromUtf8(l.table), QString::fromUtf8(l.key),
                      QString::fromUtf8(l.disambiguation))
                                   : tr(QString::fromUtf8(l.table), QString::fromUtf8(l.key)),
            QString::fromUtf8(l.english));
    }
}

TEST(Strings, InstalledTablesTranslateByEnglishKey)
{
    // Swiss German is asked for and the plain German file is found. The first folder does not
    // exist, so the search has to go on to the second.
    const QString file = LanguageLoader::install(QStringLiteral("l10ntest"), QLocale(QStringLiteral("de_CH")),
        { QStringLiteral("/nonexistent"), QStringLiteral(VARNEL_TEST_QM_DIR) });
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.endsWith(QLatin1String("l10ntest_de.qm")));
    for (const Lookup& l : kLookups)
        EXPECT_EQ(lookup(l), QString::fromUtf8(l.german)) << l.key;
    LanguageLoader::removeAll();
    // Removing the tables takes effect at once: the text that was "Mitte" is "Center" again.
    EXPECT_EQ(tr("MainMenu", "Center", "noun"), QStringLiteral("Center"));

    // No file for the language: nothing installed, English stays.
    EXPECT_TRUE(LanguageLoader::install(
        QStringLiteral("l10ntest"), QLocale(QStringLiteral("fr_FR")), { QStringLiteral(VARNEL_TEST_QM_DIR) })
                    .isEmpty());
    EXPECT_EQ(tr("MainMenu", "Zoom In"), QStringLiteral("Zoom In"));
}

TEST(Strings, LanguageSwitchForTests)
{
    EXPECT_EQ(LanguageLoader::localeFromArguments({ "prog", "--lang", "de" }).language(), QLocale::German);
    EXPECT_EQ(LanguageLoader::localeFromArguments({ "prog", "--lang=fr_FR" }).language(), QLocale::French);
    // Without the switch the system's locale is used, and a file name among the arguments is not
    // taken for a language.
    EXPECT_EQ(LanguageLoader::localeFromArguments({ "prog", "file.pdf" }), QLocale::system());
}
