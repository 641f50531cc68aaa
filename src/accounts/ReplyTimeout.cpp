/*
 * Arms a one-shot timer that, when it fires, records the timeout and aborts the reply.
 */
#include "ReplyTimeout.h"

#include <QNetworkReply>

ReplyTimeout::ReplyTimeout(QNetworkReply *reply, int ms)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
        m_timedOut = true;
        reply->abort();
    });
    m_timer.start(ms);
}
