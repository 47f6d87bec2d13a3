// Installs compiled translation files (.qm) into the application.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace plat {

class LanguageLoader
{
public:
    // Looks for "<baseName>_<language>.qm" in each folder in turn (falling back
    // from "de_CH" to "de" as Qt does) and installs the first found. Returns
    // the installed file's path, or empty when there is none for the locale
    // (the English keys then show). English needs no file.
    static QString install(const QString& baseName, const QLocale& locale, const QStringList& folders);

    // The locale to use: the one named by a "--lang xx" or "--lang=xx"
    // argument when present, else the system's.
    static QLocale localeFromArguments(const QStringList& arguments);

    // Removes every translation installed through this class.
    static void removeAll();
};

} // namespace plat
