// A tiny HTTP/1.1 server on the loopback interface for tests that download.
// Header-only; the test executable must link Qt Network. Runs in the thread
// that creates it, so the test's event loop serves the requests.
//
//   LoopbackHttp server;
//   server.route("/a.zip", {200, bytes});
//   QUrl url = server.url("/a.zip");
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace varnel::test {

// Each connection gets at most one answer: the request is collected up to its blank line, counted
// under its path, answered from the routes, and the socket is closed. The handlers hold this
// object's address, so it must stay where it was created.
class LoopbackHttp
{
public:
    struct Response
    {
        Response(
            int s = 200, QByteArray b = {}, QList<QPair<QByteArray, QByteArray>> h = {}, bool never = false)
            : status(s)
            , body(std::move(b))
            , headers(std::move(h))
            , neverAnswer(never)
        {
        }
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // extra headers
        bool neverAnswer = false; // keep the connection open, send nothing
    };

    LoopbackHttp()
        : m_server(std::make_unique<QTcpServer>())
    {
        // Port 0 lets the system pick a free port, so servers running at the same time don't
        // clash; url() asks for the number picked.
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                // A request may arrive in several pieces, so the bytes are gathered across
                // readyRead signals. The handler's copy of the pointer keeps the buffer alive.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    // Without the blank line that ends the headers, wait for more. A request body
                    // isn't waited for.
                    if (end < 0)
                        return;
                    // "GET /a.zip HTTP/1.1" gives "/a.zip" as the second word. A query string
                    // stays part of the path, so a route must include it.
                    const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    const QByteArray path = words.value(1);
                    buffer->clear();
                    // Counted before answering, so paths without a route and those that never
                    // answer count too.
                    ++m_requests[path];
                    answer(socket, path);
                });
            }
        });
    }

    bool isListening() const { return m_server->isListening(); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
    }
    // A second route for the same path replaces the first, which lets a test change the answer
    // between requests.
    void route(const QByteArray& path, Response response) { m_routes.insert(path, std::move(response)); }
    int requests(const QByteArray& path) const { return m_requests.value(path); }

private:
    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        const auto it = m_routes.constFind(path);
        Response r = it != m_routes.constEnd() ? *it : Response { 404, "not found", {}, false };
        // The socket stays open, so the wait ends only when the client gives up or the server
        // goes.
        if (r.neverAnswer)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
        head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        // These are added after the fixed headers and don't replace them.
        for (const auto& h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        socket->write(head + r.body);
        socket->flush();
        // Qt closes the socket only after the pending bytes are written; the disconnected signal
        // then deletes it.
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, Response> m_routes;
    QHash<QByteArray, int> m_requests;
};

} // namespace varnel::test
