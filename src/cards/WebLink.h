#pragma once

#include <QUrl>

// The one way the cards open an outside address: only absolute http and
// https URLs with a host are opened, through the desktop's opener.
namespace WebLink {

bool isOpenable(const QUrl &url);
// False (and nothing opened) when the URL is not openable.
bool open(const QUrl &url);

} // namespace WebLink
