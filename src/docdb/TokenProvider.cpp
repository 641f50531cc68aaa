/*
 * Holds one registered token provider and its name behind a mutex, so any thread may register or
 * read them; registering again replaces both.
 */
#include "TokenProvider.h"

#include <QMutex>
#include <QPointer>

namespace docdb {

namespace {
QMutex registryMutex;
QPointer<TokenProvider> registeredProvider;
QString registeredName;
}

void registerTokenProvider(const QString &name, TokenProvider *provider)
{
    QMutexLocker lock(&registryMutex);
    registeredName = name;
    registeredProvider = provider;
}

TokenProvider *registeredTokenProvider()
{
    QMutexLocker lock(&registryMutex);
    // The QPointer turns this into null once the registered provider object is destroyed.
    return registeredProvider.data();
}

QString registeredTokenProviderName()
{
    QMutexLocker lock(&registryMutex);
    return registeredName;
}

} // namespace docdb
