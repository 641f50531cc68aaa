#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace docdb::remote {

void postToMain(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // shutting down: nobody is left to hear the result
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace docdb::remote
