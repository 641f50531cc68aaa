#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The client's way to the service: a loopback TCP relay that can cut the
// service off, as if it were down, and lead to it (or another) again; that
// can leave the open connections hanging without closing them, as a network
// that stopped carrying packets does; and that can hold every byte for a
// while each way, as a slow link does. The relay keeps its port all along.
class Relay : public QObject
{
public:
    Relay() { connect(&m_server, &QTcpServer::newConnection, this, &Relay::accept); }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    void leadTo(quint16 upstream) { m_upstream = upstream; }
    // Breaks the open connections; new ones are dropped until leadTo.
    void cut()
    {
        m_upstream = 0;
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    }
    // The connections open now carry nothing more, in either direction or
    // only from the service back to the client, and stay open; new
    // connections pass as before.
    void stallOpenConnections() { stall(true); }
    void muteOpenConnections() { stall(false); }
    // How many connections were opened through the relay so far.
    int connectionsMade() const { return m_connectionsMade; }
    // Holds each byte this long before passing it on, in each direction.
    void setDelayMs(int delayMs) { m_delayMs = delayMs; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Every byte the client sent through, for a test to look for what the
    // client said (gRPC messages travel unencrypted to a loopback emulator).
    const QByteArray &sent() const { return m_sent; }
    void clearSent() { m_sent.clear(); }

private:
    // One direction of one connection.
    struct Pipe
    {
        QPointer<QTcpSocket> from;
        QPointer<QTcpSocket> to;
        bool towardService = false;
        bool stalled = false;
        std::deque<std::pair<QDeadlineTimer, QByteArray>> held; // while a delay is set
        QTimer release;
    };

    void stall(bool bothWays)
    {
        for (const std::unique_ptr<Pipe> &pipe : m_pipes)
            if (bothWays || !pipe->towardService)
                pipe->stalled = true;
    }

    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            if (m_upstream == 0) {
                client->abort();
                client->deleteLater();
                continue;
            }
            ++m_connectionsMade;
            auto *service = new QTcpSocket(this);
            connect(service, &QTcpSocket::connected, client, [this, client, service] {
                Pipe *up = pipe(client, service, true);
                pipe(service, client, false);
                forward(up, client->readAll());
            });
            connect(service, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
            service->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }

    Pipe *pipe(QTcpSocket *from, QTcpSocket *to, bool towardService)
    {
        m_pipes.push_back(std::make_unique<Pipe>());
        Pipe *pipe = m_pipes.back().get();
        pipe->from = from;
        pipe->to = to;
        pipe->towardService = towardService;
        pipe->release.setSingleShot(true);
        connect(&pipe->release, &QTimer::timeout, this, [this, pipe] { release(pipe); });
        connect(from, &QTcpSocket::readyRead, this, [this, pipe] {
            if (pipe->from)
                forward(pipe, pipe->from->readAll());
        });
        connect(from, &QTcpSocket::disconnected, this, [pipe] {
            if (pipe->to && !pipe->stalled)
                pipe->to->disconnectFromHost();
        });
        return pipe;
    }

    void forward(Pipe *pipe, const QByteArray &bytes)
    {
        if (bytes.isEmpty() || pipe->stalled)
            return; // a dead network drops them
        if (pipe->towardService)
            m_sent += bytes;
        if (m_delayMs <= 0 && pipe->held.empty()) {
            if (pipe->to)
                pipe->to->write(bytes);
            return;
        }
        pipe->held.emplace_back(QDeadlineTimer(m_delayMs, Qt::PreciseTimer), bytes);
        if (!pipe->release.isActive())
            pipe->release.start(int(pipe->held.front().first.remainingTime()));
    }

    void release(Pipe *pipe)
    {
        while (!pipe->held.empty() && pipe->held.front().first.hasExpired()) {
            if (pipe->to && !pipe->stalled)
                pipe->to->write(pipe->held.front().second);
            pipe->held.pop_front();
        }
        if (!pipe->held.empty())
            pipe->release.start(int(pipe->held.front().first.remainingTime()));
    }

    QTcpServer m_server;
    quint16 m_upstream = 0;
    int m_delayMs = 0;
    int m_connectionsMade = 0;
    QByteArray m_sent;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
};
