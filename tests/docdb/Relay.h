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
            connect(service, &QTcpSocket::connected, client, [client, service] {
                pipe(client, service);
                pipe(service, client);
                service->write(client->readAll());
            });
            connect(service, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
            service->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }
    static void pipe(QTcpSocket *from, QTcpSocket *to)
    {
        connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    }
    QTcpServer m_server;
    quint16 m_upstream = 0;
};
