// A later start of the app in miniature: hands its arguments to the running
// instance and exits. Exit 0: handed over; 3: it was the first instance
// itself; 4: the hand-over failed.
#include "SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    SingleInstance instance(arguments.takeFirst());
    if (instance.claim())
        return 3;
    return instance.handOver(arguments) ? 0 : 4;
}
