#pragma once

#include <Value.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The weekly task that a process completes while the service is away and
// is then killed: as the server holds it before, and when it is completed.
namespace KilledCompletion {

inline const QString org = QStringLiteral("org1");
inline const QString member = QStringLiteral("u1");
inline const QString taskId = QStringLiteral("weekly");

inline QDateTime completedAt()
{
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0));
}

inline docdb::Map taskData()
{
    return {{"ownerId", member}, {"text", "Weekly review"}, {"year", 2026}, {"quarter", 1}, {"done", false},
            {"repeat", "weekly"}, {"dueDate", "2026-03-03"}, {"order", 1.0},
            {"subtasks", docdb::Array{docdb::Map{{"id", "s0"}, {"text", "Notes"}, {"done", true}}}}};
}

} // namespace KilledCompletion
