#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// The client's way to the service: a loopback TCP relay that can cut the
// service off, as if it were down, and lead to it (or another) again. The
// relay keeps its port all along.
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
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Every byte the client sent through, for a test to look for what the
    // client said (gRPC messages travel unencrypted to a loopback emulator).
    const QByteArray &sent() const { return m_sent; }
    void clearSent() { m_sent.clear(); }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            if (m_upstream == 0) {
                client->abort();
                client->deleteLater();
                continue;
            }
            auto *service = new QTcpSocket(this);
            connect(service, &QTcpSocket::connected, client, [this, client, service] {
                pipe(client, service, &m_sent);
                pipe(service, client, nullptr);
                const QByteArray early = client->readAll();
                m_sent += early;
                service->write(early);
            });
            connect(service, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
            service->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }
    static void pipe(QTcpSocket *from, QTcpSocket *to, QByteArray *record)
    {
        connect(from, &QTcpSocket::readyRead, to, [from, to, record] {
            const QByteArray bytes = from->readAll();
            if (record)
                *record += bytes;
            to->write(bytes);
        });
        connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    }
    QTcpServer m_server;
    quint16 m_upstream = 0;
    QByteArray m_sent;
};
