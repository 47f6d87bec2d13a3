/*
 * Reaches CUPS through function pointers filled when the library is loaded, so the program can run
 * without it. submit() resolves the queue, builds the option array, sends the file and frees the
 * array; printers() and defaultPrinter() read the list of queues and free it again. They share one
 * pointer table, and each of these methods calls load() before using it.
 */
#include "platform/ui/PrintSubmitter.h"

#include "platform/base/SharedLibrary.h"

#include <cups/cups.h>

namespace plat {

namespace {

// The print system's library, opened the first time a job or the list of
// queues is asked for.
struct CupsApi
{
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsGetDest) getDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
};

// The pointers stay null until the library is loaded; cupsLibrary() passes them on to be filled.
CupsApi cupsApi;

SharedLibrary& cupsLibrary()
{
    static SharedLibrary library(QStringLiteral(VARNEL_CUPS_LIBRARY), QStringLiteral("Printing (CUPS)"),
        {
            SharedLibrary::function("cupsAddOption", cupsApi.addOption),
            SharedLibrary::function("cupsPrintFile", cupsApi.printFile),
            SharedLibrary::function("cupsFreeOptions", cupsApi.freeOptions),
            SharedLibrary::function("cupsLastErrorString", cupsApi.lastErrorString),
            SharedLibrary::function("cupsGetDests2", cupsApi.getDests2),
            SharedLibrary::function("cupsGetDest", cupsApi.getDest),
            SharedLibrary::function("cupsFreeDests", cupsApi.freeDests),
        });
    return library;
}

} // namespace

int CupsPrintSubmitter::submit(const QString& printer, const QString& pdfPath, const QString& title,
    const QMap<QString, QString>& options, QString* error)
{
    if (!cupsLibrary().load()) {
        if (error)
            *error = cupsLibrary().errorString();
        return 0;
    }
    const QString queue = printer.isEmpty() ? defaultPrinter() : printer;
    if (queue.isEmpty()) {
        if (error)
            *error = QStringLiteral("No printer is set up.");
        return 0;
    }
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    // cupsAddOption copies both strings and may move the array, so the returned count and the
    // pointer must be carried from one call to the next.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        count = cupsApi.addOption(
            it.key().toUtf8().constData(), it.value().toUtf8().constData(), count, &cupsOptions);
    const int job = cupsApi.printFile(queue.toUtf8().constData(), pdfPath.toLocal8Bit().constData(),
        title.toUtf8().constData(), count, cupsOptions);
    // The array belongs to this function and is freed whether or not the job was accepted.
    cupsApi.freeOptions(count, cupsOptions);
    // cupsPrintFile returns 0 on failure, and the reason has to be fetched separately.
    if (job <= 0 && error)
        *error = QString::fromUtf8(cupsApi.lastErrorString());
    return job > 0 ? job : 0;
}

QStringList CupsPrintSubmitter::printers()
{
    if (!cupsLibrary().load())
        return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsApi.getDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(dests[i].name);
    // The names were copied into QStrings above, so the list can go now.
    cupsApi.freeDests(n, dests);
    return names;
}

QString CupsPrintSubmitter::defaultPrinter()
{
    if (!cupsLibrary().load())
        return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsApi.getDests2(CUPS_HTTP_DEFAULT, &dests);
    // A null name asks for the default queue. The result points into `dests`, so its name is
    // copied before the list is freed.
    cups_dest_t* d = cupsApi.getDest(nullptr, nullptr, n, dests);
    const QString name = d ? QString::fromUtf8(d->name) : QString();
    cupsApi.freeDests(n, dests);
    return name;
}

} // namespace plat
