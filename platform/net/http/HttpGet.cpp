// The network module: plat::Downloader's transfers on Qt Network.
#include "platform/net/NetworkModule.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace plat {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// State of one download, held by its handlers through a shared_ptr so that it lives as long as any
// of them. reply is a QPointer because the reply belongs to Qt's object tree and can be deleted
// before this state is.
struct Transfer
{
    QPointer<QNetworkReply> reply;
    DownloadLimits limits;
    Downloader::Completion done;
    QByteArray body;
    QString failure; // set when we abort for a reason of our own
    int redirects = 0;
    bool finished = false;
};

// One rule for the first address and for each redirect target: https to any host, plain http only
// to this machine. why is written only on refusal and may be null.
bool isAllowedUrl(const QUrl& url, QString* why)
{
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!url.isValid() || url.host().isEmpty())
        return refuse(
            QStringLiteral("The address \"%1\" is not a valid web address.").arg(url.toDisplayString()));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return true;
    return refuse(QStringLiteral("Downloads are accepted only over https, not from \"%1\".")
                      .arg(url.toDisplayString()));
}

// Keeps one manager per owner, found again by its object name among the direct children, so that
// the manager of a nested owner is not picked up. A new manager becomes owner's child, so this
// must run on owner's thread.
QNetworkAccessManager* managerOf(QObject* owner)
{
    static const QString name = QStringLiteral("plat_net_manager");
    if (auto* m = owner->findChild<QNetworkAccessManager*>(name, Qt::FindDirectChildrenOnly))
        return m;
    auto* m = new QNetworkAccessManager(owner);
    m->setObjectName(name);
    return m;
}

// Starts the transfer and returns; the outcome arrives later through done, which is called at most
// once. The handlers have owner as their context, so if owner is destroyed first they are dropped
// and done is not called.
void get(QObject* owner, const QUrl& url, const DownloadLimits& limits, Downloader::Completion done)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->limits = limits;
    transfer->done = std::move(done);

    auto finish = [owner, transfer](DownloadResult result) {
        if (transfer->finished)
            return;
        transfer->finished = true;
        if (transfer->reply) {
            // Disconnecting comes before abort(), because aborting a running reply emits
            // finished() from within the call and would enter the handlers again.
            transfer->reply->disconnect(owner);
            transfer->reply->abort();
            transfer->reply->deleteLater();
        }
        if (transfer->done)
            transfer->done(result);
    };

    QString why;
    if (!isAllowedUrl(url, &why)) {
        // Report on a later turn of the event loop, like every other outcome.
        QTimer::singleShot(0, owner, [finish, why] { finish(DownloadResult { false, {}, why, 0 }); });
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Ends a transfer in which no data moves for this long. A server that keeps trickling data
    // never trips it, hence the separate deadline on the whole download below.
    request.setTransferTimeout(limits.stallTimeoutMs);
    // Keeps Qt from asking for gzip and unpacking it on the fly, so that the size checks and the
    // checksum see the bytes as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = managerOf(owner)->get(request);
    transfer->reply = reply;

    // The reason must be stored before abort(), which emits finished() from within the call; the
    // finished handler then reports it. The first reason stored wins.
    auto abortWith = [transfer](const QString& reason) {
        if (transfer->failure.isEmpty())
            transfer->failure = reason;
        if (transfer->reply)
            transfer->reply->abort();
    };

    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, owner,
        [abortWith] { abortWith(QStringLiteral("The download took too long and was stopped.")); });
    deadline->start(limits.totalTimeoutMs);

    // With the policy set above, Qt follows a redirect only once redirectAllowed() is emitted, so
    // each target is checked before it is contacted. With maxRedirects 3, the fourth redirect
    // aborts.
    QObject::connect(reply, &QNetworkReply::redirected, owner, [transfer, abortWith](const QUrl& target) {
        QString reason;
        if (++transfer->redirects > transfer->limits.maxRedirects) {
            abortWith(QStringLiteral("The download was redirected too often."));
            return;
        }
        if (!isAllowedUrl(target, &reason)) {
            abortWith(reason);
            return;
        }
        if (transfer->reply)
            emit transfer->reply->redirectAllowed();
    });

    // Refuses an oversized download by its declared length, before the body is collected. A
    // missing length passes, so readyRead counts the real bytes as well.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, owner, [transfer, abortWith] {
        if (!transfer->reply)
            return;
        const QVariant length = transfer->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > transfer->limits.maxBytes)
            abortWith(QStringLiteral("The download is larger than allowed."));
    });

    QObject::connect(reply, &QNetworkReply::readyRead, owner, [transfer, abortWith] {
        if (!transfer->reply || !transfer->failure.isEmpty())
            return;
        transfer->body += transfer->reply->readAll();
        if (transfer->body.size() > transfer->limits.maxBytes) {
            transfer->body.clear();
            abortWith(QStringLiteral("The download is larger than allowed."));
        }
    });

    QObject::connect(reply, &QNetworkReply::finished, owner, [transfer, finish] {
        QNetworkReply* r = transfer->reply;
        DownloadResult result;
        if (!r) {
            finish(DownloadResult { false, {}, QStringLiteral("The download was cancelled."), 0 });
            return;
        }
        result.httpStatus = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Comes before r->error(), which after our own abort would only report a cancelled
        // operation.
        if (!transfer->failure.isEmpty()) {
            result.error = transfer->failure;
            finish(result);
            return;
        }
        if (r->error() != QNetworkReply::NoError) {
            result.error = r->errorString();
            finish(result);
            return;
        }
        // Catches answers that Qt does not report as errors, such as a 304.
        if (result.httpStatus < 200 || result.httpStatus > 299) {
            result.error = QStringLiteral("The server answered with status %1.").arg(result.httpStatus);
            finish(result);
            return;
        }
        // Takes what arrived after the last readyRead, so the size has to be checked once more.
        transfer->body += r->readAll();
        if (transfer->body.size() > transfer->limits.maxBytes) {
            result.error = QStringLiteral("The download is larger than allowed.");
            finish(result);
            return;
        }
        // An empty checksum skips the test. toHex() gives lower case, so the expected value is
        // trimmed and lowered before comparing.
        if (!transfer->limits.expectedSha256Hex.isEmpty()) {
            const QByteArray actual
                = QCryptographicHash::hash(transfer->body, QCryptographicHash::Sha256).toHex();
            if (actual.compare(transfer->limits.expectedSha256Hex.trimmed().toLower()) != 0) {
                result.error = QStringLiteral("The downloaded file does not match its checksum.");
                finish(result);
                return;
            }
        }
        result.ok = true;
        result.data = std::move(transfer->body);
        finish(result);
    });
}

} // namespace

} // namespace plat

extern "C" {

// Moves the completion out of *done, so done must not be null and the caller must not rely on its
// content afterwards. limits is copied and need not outlive the call.
Q_DECL_EXPORT void varnel_net_get(
    QObject* owner, const QUrl& url, const plat::DownloadLimits& limits, plat::Downloader::Completion* done)
{
    plat::get(owner, url, limits, std::move(*done));
}

Q_DECL_EXPORT bool varnel_net_is_allowed_url(const QUrl& url, QString* why)
{
    return plat::isAllowedUrl(url, why);
}
}
