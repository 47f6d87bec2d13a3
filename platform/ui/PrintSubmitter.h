// Sends a finished PDF to a print queue. The CUPS submitter hands the file to
// libcups as it is (vector data; the pages are already laid out, so the
// printer is told not to scale them again). Tests put a recorder in its place.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace plat {

class PrintSubmitter
{
public:
    virtual ~PrintSubmitter() = default;
    // Returns the job id (> 0), or 0 with the reason in error.
    virtual int submit(const QString& printer, const QString& pdfPath, const QString& title,
        const QMap<QString, QString>& options, QString* error)
        = 0;
};

class CupsPrintSubmitter : public PrintSubmitter
{
public:
    int submit(const QString& printer, const QString& pdfPath, const QString& title,
        const QMap<QString, QString>& options, QString* error) override;
    // The queues CUPS knows, and the default one (empty when none).
    static QStringList printers();
    static QString defaultPrinter();
};

} // namespace plat
