/*
 * Finds a translation file for a locale and installs it into the application. Qt does not take
 * ownership of an installed translator, so a mutex-guarded list owns them until removeAll.
 */
#include "platform/l10n/LanguageLoader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTranslator>

#include <memory>
#include <vector>

namespace plat {

namespace {

QMutex& mutex()
{
    static QMutex m;
    return m;
}

std::vector<std::unique_ptr<QTranslator>>& installed()
{
    static std::vector<std::unique_ptr<QTranslator>> t;
    return t;
}

} // namespace

QString LanguageLoader::install(const QString& baseName, const QLocale& locale, const QStringList& folders)
{
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(locale, baseName, QStringLiteral("_"), folder, QStringLiteral(".qm")))
            continue;
        const QString file = translator->filePath();
        QMutexLocker lock(&mutex());
        // A refused translator is deleted on return, and the remaining folders are not tried.
        if (!QCoreApplication::installTranslator(translator.get()))
            return {};
        installed().push_back(std::move(translator));
        return file;
    }
    return {};
}

QLocale LanguageLoader::localeFromArguments(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A "--lang" that ends the list has no value and is passed over.
        if (a == QLatin1String("--lang") && i + 1 < arguments.size())
            return QLocale(arguments[i + 1]);
        // For "--lang=de", dropping the first 7 characters leaves "de".
        if (a.startsWith(QLatin1String("--lang=")))
            return QLocale(a.mid(7));
    }
    return QLocale::system();
}

void LanguageLoader::removeAll()
{
    QMutexLocker lock(&mutex());
    // Qt holds plain pointers, so each translator is taken out before clear() deletes it.
    for (const auto& t : installed())
        QCoreApplication::removeTranslator(t.get());
    installed().clear();
}

} // namespace plat
