// One HTTP GET with the safety limits that downloads from the network need.
//
// Only https is accepted, and plain http only to this machine (loopback
// addresses and "localhost"), so that tests can serve files from a local
// server. Redirects are followed only to addresses that pass the same test.
// The body may not exceed a size limit; a transfer that stalls, or takes
// longer than the overall limit, is aborted; when a SHA-256 checksum is given
// the body must match it. The completion runs exactly once, on the thread
// that owns the downloader (the main thread in the program), never inside
// get() itself.
//
// The transfers run in the network module, opened at the first download (see
// NetworkModule.h); when it cannot be opened, every download fails with the
// reason.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace plat {

struct DownloadLimits
{
    qint64 maxBytes = 512LL * 1024 * 1024;
    int stallTimeoutMs = 60'000; // no data for this long ends the transfer
    int totalTimeoutMs = 30 * 60'000;
    int maxRedirects = 5;
    QByteArray expectedSha256Hex; // empty: not checked
};

struct DownloadResult
{
    bool ok = false;
    QByteArray data;
    QString error; // a readable reason when !ok
    int httpStatus = 0; // 0 when no response arrived
};

class Downloader : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const DownloadResult&)>;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // Starts one GET. Several may run at once on one downloader.
    void get(const QUrl& url, const DownloadLimits& limits, Completion done);

    // Whether a URL may be fetched (and redirected to); `why` says why not.
    static bool isAllowedUrl(const QUrl& url, QString* why = nullptr);
};

} // namespace plat
