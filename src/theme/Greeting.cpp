/*
 * Picks a translatable greeting from the local hour of the moment and appends the name.
 */
#include "Greeting.h"

#include <QCoreApplication>

namespace Greeting {

QString greeting(const std::optional<QString> &name, const QDateTime &moment)
{
    // Converted to local time first, so a UTC moment greets by the user's clock.
    const int hour = moment.toLocalTime().time().hour();
    QString text;
    if (hour >= 5 && hour <= 11)
        text = QCoreApplication::translate("Greeting", "Good morning");
    else if (hour >= 12 && hour <= 16)
        text = QCoreApplication::translate("Greeting", "Afternoon");
    else if (hour >= 17 && hour <= 21)
        text = QCoreApplication::translate("Greeting", "Evening");
    else
        text = QCoreApplication::translate("Greeting", "Still up");
    // An empty name counts as none, so no trailing comma is added.
    if (name && !name->isEmpty())
        text += QStringLiteral(", ") + *name;
    return text;
}

} // namespace Greeting
