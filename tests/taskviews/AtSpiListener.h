#pragma once

// The list tests' listener on the accessibility bus: atspi-listen.py, run by
// Debian's python3 with pyatspi as a screen reader reads the bus, prints each
// event of this process as a JSON object. A mark (a rename of the marker
// field) heard back tells that every event sent before it has been heard.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWidget>

class AtSpiListener
{
public:
    explicit AtSpiListener(QWidget *marker) : marker_(marker) {}
    ~AtSpiListener()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Starts the listener and waits until events of this process reach it;
    // empty when they do, else what went wrong.
    QString start()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MIRVON_ATSPI_LISTENER), QString::number(QCoreApplication::applicationPid())});
        if (!process_.waitForStarted(10000))
            return QStringLiteral("python3 did not start");
        if (!QTest::qWaitFor([&] { return readLines().contains(QStringLiteral("ready")); }, 20000))
            return QStringLiteral("the listener did not come up (is python3-pyatspi installed?)");
        // The app hears of the listener's registration on its own time:
        // marks until one comes through.
        if (!QTest::qWaitFor([&] { return heardMark(10, 200); }, 20000))
            return QStringLiteral("no event of this process reached the listener");
        return {};
    }

    // Renames the marker field and waits for the listener to hear it: all
    // the events sent before it have been heard by then.
    bool heardMark(int tries = 1, int waitMs = 10000)
    {
        for (int i = 0; i < tries; ++i) {
            const QString name = QStringLiteral("mark %1").arg(++marks_);
            marker_->setAccessibleName(name);
            const bool heard = QTest::qWaitFor([&] {
                readLines();
                for (const QJsonObject &e : std::as_const(events))
                    if (e.value("type") == "object:property-change:accessible-name" && e.value("data") == name)
                        return true;
                return false;
            }, waitMs);
            if (heard)
                return true;
        }
        return false;
    }

    // Every event heard so far, oldest first; a test clears it between marks.
    QList<QJsonObject> events;

private:
    QStringList readLines()
    {
        QStringList lines;
        while (process_.canReadLine())
            lines.append(QString::fromUtf8(process_.readLine()).trimmed());
        for (const QString &line : std::as_const(lines))
            if (const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8()); doc.isObject())
                events.append(doc.object());
        return lines;
    }

    QWidget *marker_;
    QProcess process_;
    int marks_ = 0;
};
