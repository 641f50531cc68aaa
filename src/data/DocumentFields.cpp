/*
 * Looks up a key in a document map by its Latin-1 name and returns the value only when it has the
 * requested type, never converting strings into numbers or numbers into strings. The Value
 * overloads let callers that already hold a value, such as an array element, apply the same rules.
 */
#include "DocumentFields.h"

#include <cmath>

namespace DocumentFields {

const docdb::Value *field(const docdb::Map &data, const char *key)
{
    const auto it = data.constFind(QLatin1String(key));
    // The pointer aims into the map, so it stays usable only while the map lives unchanged.
    return it == data.constEnd() ? nullptr : &*it;
}

std::optional<QString> textOf(const docdb::Map &data, const char *key)
{
    const docdb::Value *value = field(data, key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<QStringList> textListOf(const docdb::Map &data, const char *key)
{
    const docdb::Value *value = field(data, key);
    // A present field that is not an array of strings reads as absent, just like a missing one.
    return value ? textListOf(*value) : std::nullopt;
}

std::optional<QStringList> textListOf(const docdb::Value &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    texts.reserve(value.arrayIf()->size());
    for (const docdb::Value &element : *value.arrayIf()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<qint64> truncated(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double cut = std::trunc(value);
    // 2^63 itself does not fit; -2^63 does.
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return qint64(cut);
}

std::optional<qint64> integerOf(const docdb::Map &data, const char *key)
{
    const docdb::Value *value = field(data, key);
    return value ? integerOf(*value) : std::nullopt;
}

std::optional<qint64> integerOf(const docdb::Value &value)
{
    if (value.isInteger())
        return value.toInteger();
    // Infinite, NaN or out-of-range doubles read as absent rather than as a clamped value.
    if (value.isDouble())
        return truncated(value.toDouble());
    return std::nullopt;
}

} // namespace DocumentFields
