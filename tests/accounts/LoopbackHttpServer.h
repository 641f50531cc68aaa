#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <mutex>

// A tiny HTTP/1.1 server on 127.0.0.1 standing in for a remote service. Each
// request is recorded and answered by the handler; one request per
// connection. Lives on the thread that made it (run its event loop).
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool hang = false; // never answer: the client must give up by itself
    };
    using Handler = std::function<Response(const Request &request)>;

    explicit LoopbackHttpServer(Handler handler, QObject *parent = nullptr);

    // "http://127.0.0.1:PORT"
    QString baseUrl() const;
    QList<Request> requests() const;
    int requestCount() const;
    void setHandler(Handler handler);

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};
