#pragma once

#include "AuthTokens.h"

#include <QString>

#include <memory>
#include <optional>

class Keychain;

// The saved session: the current tokens as one keychain item, so a member
// stays signed in across restarts. Saves and removals are queued in order on
// one keychain thread and return at once, so they may be called while a lock
// is held; loadSession() waits for the queue and the keychain.
void saveSession(const AuthTokens &tokens);
std::optional<AuthTokens> loadSession();
void removeSession();
// Where earlier versions kept the session as a file; only read and removed.
QString sessionFileURL();

namespace SavedSession {
// Replaces the keychain (tests: a MemoryKeychain). With onCallingThread the
// calls go straight to it on the caller's thread, without the queue.
void useKeychain(std::shared_ptr<Keychain> keychain, bool onCallingThread = false);
// Moves the legacy session file (tests).
void useSessionFile(const QString &path);
// Waits until every queued save and removal has reached the keychain.
void flush();
}
