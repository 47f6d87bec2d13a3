#include "platform/ui/PrintSubmitter.h"

#include <cups/cups.h>

namespace plat {

int CupsPrintSubmitter::submit(const QString& printer, const QString& pdfPath, const QString& title,
    const QMap<QString, QString>& options, QString* error)
{
    const QString queue = printer.isEmpty() ? defaultPrinter() : printer;
    if (queue.isEmpty()) {
        if (error)
            *error = QStringLiteral("No printer is set up.");
        return 0;
    }
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        count = cupsAddOption(
            it.key().toUtf8().constData(), it.value().toUtf8().constData(), count, &cupsOptions);
    const int job = cupsPrintFile(queue.toUtf8().constData(), pdfPath.toLocal8Bit().constData(),
        title.toUtf8().constData(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job <= 0 && error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return job > 0 ? job : 0;
}

QStringList CupsPrintSubmitter::printers()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return names;
}

QString CupsPrintSubmitter::defaultPrinter()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests);
    const QString name = d ? QString::fromUtf8(d->name) : QString();
    cupsFreeDests(n, dests);
    return name;
}

} // namespace plat
