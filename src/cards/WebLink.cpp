/*
 * Accepts a URL only when it is valid, its scheme is http or https and its host is non-empty, and
 * opens only those through QDesktopServices.
 */
#include "WebLink.h"

#include <QDesktopServices>

namespace WebLink {

bool isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool open(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace WebLink
