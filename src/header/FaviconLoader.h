#pragma once

#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <optional>

// Org icons from the favicon service of the configuration: one request per
// web domain and run, answered asynchronously. A download is capped in size
// and time; a failure of any kind leaves the domain without an image, and
// nothing is reported. Only an https base is used (http only towards a
// loopback host); without one nothing is ever requested.
class FaviconLoader : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxBytes = 256 * 1024;
        std::chrono::milliseconds timeout{10000};
        int maxPixels = 1024; // width and height
    };

    explicit FaviconLoader(QUrl base, QObject *parent = nullptr);
    FaviconLoader(QUrl base, Limits limits, QObject *parent = nullptr);

    // base + "/s2/favicons?domain=<domain>&sz=128", the domain percent-encoded
    // so that no character of it changes the request; none for an unusable
    // base or an empty domain.
    static std::optional<QUrl> requestUrl(const QUrl &base, const QString &domain);

    // Starts the request for a domain not asked for before.
    void load(const QString &domain);
    // The domain's icon once it has arrived.
    std::optional<QImage> image(const QString &domain) const;

Q_SIGNALS:
    // The domain's icon arrived.
    void loaded(const QString &domain);
    // The domain's request ended without an icon (for diagnostics and tests).
    void failed(const QString &domain);

private:
    void finish(QNetworkReply *reply, const QString &domain);
    std::optional<QImage> decode(QNetworkReply *reply) const;

    QUrl m_base;
    Limits m_limits;
    QNetworkAccessManager m_network;
    // Every domain asked for; empty until (and unless) its icon arrived.
    QHash<QString, QImage> m_images;
};
