#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The greeting by the hour of `moment` in local time: "Good morning" 5-11,
// "Afternoon" 12-16, "Evening" 17-21, else "Still up"; then ", " and the name
// when there is one.
namespace Greeting {

QString greeting(const std::optional<QString> &name, const QDateTime &moment);

} // namespace Greeting
