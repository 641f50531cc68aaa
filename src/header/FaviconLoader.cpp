/*
 * Fetches and caches one icon per domain from the configured favicon service. load() records the
 * domain and starts a GET. finish() runs when the reply ends and passes it to decode(), which
 * checks it against the byte and pixel limits. A decoded image replaces the empty placeholder
 * before loaded() is emitted. image() treats the placeholder as no icon, so a failed or
 * unbuildable domain stays empty and is never requested again.
 */
#include "FaviconLoader.h"

#include "AppConfig.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

FaviconLoader::FaviconLoader(QUrl base, QObject *parent) : FaviconLoader(std::move(base), Limits(), parent) {}

FaviconLoader::FaviconLoader(QUrl base, Limits limits, QObject *parent)
    : QObject(parent), m_base(std::move(base)), m_limits(limits)
{
}

std::optional<QUrl> FaviconLoader::requestUrl(const QUrl &base, const QString &domain)
{
    const QString trimmed = domain.trimmed();
    if (trimmed.isEmpty() || !base.isValid() || base.host().isEmpty() || !AppConfig::isAcceptableServiceUrl(base)
        || base.hasQuery() || base.hasFragment() || !base.userInfo().isEmpty())
        return std::nullopt;
    QUrl url = base;
    // Trailing slashes are dropped before the fixed path is appended, e.g. "/api//" gives
    // "/api/s2/favicons".
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/s2/favicons"));
    // Encoded in full before QUrlQuery sees it: "&", "#", "=", "+" and "%"
    // in the domain stay data.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("128"));
    url.setQuery(query);
    return url;
}

void FaviconLoader::load(const QString &domain)
{
    if (m_images.contains(domain))
        return;
    // Inserted before any early return, so later calls for the domain stop at the check above even
    // when no request could be made.
    m_images.insert(domain, QImage());
    const std::optional<QUrl> url = requestUrl(m_base, domain);
    if (!url)
        return;
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply *reply = m_network.get(request);
    const qint64 maxBytes = m_limits.maxBytes;
    // Aborts once the bytes received, or the size the server announces, pass the cap; the abort
    // still ends in finished(), and decode() then rejects the reply.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    // A whole-download limit: the transfer timeout alone restarts with every byte.
    QTimer::singleShot(m_limits.timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, domain] { finish(reply, domain); });
}

void FaviconLoader::finish(QNetworkReply *reply, const QString &domain)
{
    reply->deleteLater();
    const std::optional<QImage> image = decode(reply);
    if (!image) {
        Q_EMIT failed(domain);
        return;
    }
    m_images.insert(domain, *image);
    Q_EMIT loaded(domain);
}

std::optional<QImage> FaviconLoader::decode(QNetworkReply *reply) const
{
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    // Reading one byte past the cap lets an oversized body be detected instead of silently
    // truncated.
    const QByteArray data = reply->read(m_limits.maxBytes + 1);
    if (data.isEmpty() || data.size() > m_limits.maxBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Only the header is read here, so an image with huge dimensions is refused before it is
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > m_limits.maxPixels || size.height() > m_limits.maxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> FaviconLoader::image(const QString &domain) const
{
    const auto it = m_images.constFind(domain);
    if (it == m_images.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}
