#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

// Looks for a newer release in a small JSON feed, {"version": "1.2.0",
// "url": "https://…/release-page"}, and says so. It downloads and runs
// nothing: the member follows the page link to update.
class Updater : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        enum class Status { UpToDate, Available, Failed };
        Status status = Status::Failed;
        QString version; // the feed's version when Available
        QUrl page;       // the release page when Available and safe to open
    };

    Updater(QUrl feed, QString currentVersion, QObject *parent = nullptr);

    // The process-wide updater on AppConfig's feed and the app's own version.
    static Updater &shared();
    // The running program's version, "" when unknown.
    static QString versionString();

    QCoro::Task<Result> check();
    // < 0, 0, > 0 as a is older, equal to or newer than b; dotted numbers.
    static int compareVersions(const QString &a, const QString &b);

Q_SIGNALS:
    void checked(const Updater::Result &result);

private:
    QUrl m_feed;
    QString m_current;
    QNetworkAccessManager m_network;
};
