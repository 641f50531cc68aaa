#pragma once

#include <QTimer>

class QNetworkReply;

// Aborts a reply still running after `ms`; timedOut() then tells that abort
// from the reply's own failures. Lives on the stack of the call awaiting the reply.
class ReplyTimeout
{
public:
    ReplyTimeout(QNetworkReply *reply, int ms);
    ReplyTimeout(const ReplyTimeout &) = delete;
    ReplyTimeout &operator=(const ReplyTimeout &) = delete;

    void stop() { m_timer.stop(); }
    bool timedOut() const { return m_timedOut; }

private:
    QTimer m_timer;
    bool m_timedOut = false;
};
