/*
 * Checks a JSON feed for a release newer than the running version. shared() builds one instance
 * from AppConfig's feed and the application version. check() vets the feed URL, fetches it with a
 * timeout and a redirect policy, reads at most 64 KiB, and compares versions. On every path it
 * emits checked with the same Result it returns.
 */
#include "Updater.h"

#include "AppConfig.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QVersionNumber>

namespace {
constexpr qint64 kMaxFeedBytes = 64 * 1024;
constexpr int kTimeoutMs = 15000;
} // namespace

Updater::Updater(QUrl feed, QString currentVersion, QObject *parent)
    : QObject(parent), m_feed(std::move(feed)), m_current(std::move(currentVersion))
{
}

Updater &Updater::shared()
{
    // The feed URL and version are read once, on first use.
    static Updater *instance = new Updater(AppConfig::current().updateFeedUrl, versionString());
    return *instance;
}

QString Updater::versionString()
{
    return QCoreApplication::applicationVersion();
}

int Updater::compareVersions(const QString &a, const QString &b)
{
    // "2.0" and "2.0.0" are one version.
    return QVersionNumber::compare(QVersionNumber::fromString(a).normalized(), QVersionNumber::fromString(b).normalized());
}

QCoro::Task<Updater::Result> Updater::check()
{
    Result result;
    // An invalid or unacceptable feed URL ends as Failed without any network traffic.
    if (!m_feed.isValid() || !AppConfig::isAcceptableServiceUrl(m_feed)) {
        Q_EMIT checked(result);
        co_return result;
    }
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(kTimeoutMs);
    // Redirects may not go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(co_await m_network.get(request));
    // Reading one byte past the limit tells a feed of exactly 64 KiB from a larger one, which is
    // rejected.
    const QByteArray data = reply->read(kMaxFeedBytes + 1);
    if (reply->error() == QNetworkReply::NoError && data.size() <= kMaxFeedBytes) {
        const QJsonObject feed = QJsonDocument::fromJson(data).object();
        const QString version = feed.value(QStringLiteral("version")).toString();
        // A missing or unparsable version leaves the status Failed.
        if (!QVersionNumber::fromString(version).isNull()) {
            if (compareVersions(version, m_current) > 0) {
                result.status = Result::Status::Available;
                result.version = version;
                const QUrl page(feed.value(QStringLiteral("url")).toString());
                // A page that fails the check is dropped, so Available can come without a page.
                if (page.isValid() && AppConfig::isAcceptableServiceUrl(page))
                    result.page = page;
            } else {
                result.status = Result::Status::UpToDate;
            }
        }
    }
    Q_EMIT checked(result);
    co_return result;
}
