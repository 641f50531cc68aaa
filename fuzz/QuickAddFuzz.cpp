// Any typed line, as UTF-8 bytes, through the quick-add grammar.
#include "QuickAddParser.h"

#include <QDate>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now(QDate(2026, 3, 18), QTime(14, 0));
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QuickAddParser::Result result = QuickAddParser::parse(line, now);
    // A due day is a real day string; a priority one of the three words.
    if (result.dueDate && !QDate::fromString(*result.dueDate, QStringLiteral("yyyy-MM-dd")).isValid())
        __builtin_trap();
    if (result.priority && *result.priority != QLatin1String("high") && *result.priority != QLatin1String("medium")
        && *result.priority != QLatin1String("low"))
        __builtin_trap();
    return 0;
}
