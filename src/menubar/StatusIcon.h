#pragma once

#include <QIcon>
#include <QPixmap>

#include <optional>

// The tray icon's picture: a symbol saying whether agent messages wait, tasks
// are overdue or all is well, and the count of tasks left for today.
namespace StatusIcon {

enum class Symbol { message, overdue, clear };

// Messages first, then overdue tasks.
Symbol symbolFor(int messageCount, int overdueCount);
// Shown only while signed in and after the first task snapshot.
std::optional<int> countFor(bool signedIn, bool loaded, int overdueCount, int todayCount);
// The symbol with the count drawn into its lower right corner, dark inside a
// light halo so that it reads on light and dark panels.
QPixmap render(Symbol symbol, std::optional<int> count, int size = 64);
// The tray's icon: the picture drawn at each size it is asked for, once.
QIcon icon(Symbol symbol, std::optional<int> count);
// "Mirvon", then the count and what the symbol means, for the tooltip.
QString describe(Symbol symbol, std::optional<int> count);

} // namespace StatusIcon
