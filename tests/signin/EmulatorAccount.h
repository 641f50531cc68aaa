#pragma once

#include "AppConfig.h"

#include <QString>

// The Auth emulator as the sign-in tests use it.
namespace EmulatorAccount {

// The current configuration pointed at the emulator at "127.0.0.1:PORT".
AppConfig configFor(const QString &address);
// Creates an e-mail account through the emulator's REST sign-up. Empty on
// success, else what went wrong (for the failure message).
QString create(const QString &address, const QString &email, const QString &password);

} // namespace EmulatorAccount
