#pragma once

#include <QString>

// The ids the app's windows are opened and dismissed by. Here, below every
// view, because the sign-in window names its own id when it asks to go.
namespace WindowIds {

inline const QString mainWindow = QStringLiteral("main");
inline const QString signIn = QStringLiteral("signin");
inline const QString settings = QStringLiteral("settings");

} // namespace WindowIds
