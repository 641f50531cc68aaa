#pragma once

#include "AgentMessage.h"
#include "Clock.h"

#include <DocDb.h>

#include <QApplication>
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace CardsFixtures {

// The time the message fixtures are written against: Wednesday 2026-03-11,
// 15:30 local (the same moment the store tests pin).
inline QDateTime now() { return QDateTime(QDate(2026, 3, 11), QTime(15, 30)); }

inline docdb::Map with(docdb::Map data, const docdb::Map &extra)
{
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

inline docdb::Map proposal(const QString &id, const QString &text, const docdb::Map &extra = {})
{
    return with({{"id", id}, {"text", text}}, extra);
}

// An open message addressed to u1, sent 25 minutes before now().
inline docdb::Map messageData(const docdb::Map &extra = {})
{
    const qint64 sent = now().toSecsSinceEpoch() - 25 * 60;
    return with({{"toUserId", "u1"}, {"status", "open"}, {"from", "brain"}, {"kind", "question"},
                 {"title", "Two things from last night"}, {"createdAt", docdb::Timestamp{sent, 0}}},
                extra);
}

inline AgentMessage message(const QString &id, const docdb::Map &data)
{
    const auto parsed = AgentMessage::fromDocument(id, data);
    EXPECT_TRUE(parsed.has_value()) << id.toStdString();
    return parsed.value_or(AgentMessage{});
}

// Catches every URL the desktop would be asked to open, for the schemes a
// link could carry.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https", "file", "javascript", "ftp", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https", "file", "javascript", "ftp", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

// Shows the widget at a width in a window of its own, laid out at the height
// it asks for once its layouts have settled (as a host's event loop would).
inline void showAt(QWidget &widget, int width)
{
    widget.setFixedWidth(width);
    widget.show();
    QApplication::processEvents();
    widget.setFixedHeight(widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    QApplication::processEvents();
}

} // namespace CardsFixtures
