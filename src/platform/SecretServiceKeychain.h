#pragma once

#include "Keychain.h"

#include <QString>

// The user's keyring through the Secret Service (QtKeychain on libsecret).
// There is deliberately no plain-file fallback: without a keyring every call
// fails and the caller keeps its secret in memory only.
//
// Calls wait in a local event loop for the keyring's answer, so use one
// instance from a single thread that may run an event loop; QtKeychain queues
// its jobs on that thread.
class SecretServiceKeychain : public Keychain
{
public:
    // service names the application's items in the keyring.
    explicit SecretServiceKeychain(QString service);

    ReadStatus read(const QString &key, QByteArray *data) override;
    bool write(const QString &key, const QByteArray &data) override;
    bool remove(const QString &key) override;

private:
    QString m_service;
};
