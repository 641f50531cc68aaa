/*
 * Lets googletest print docdb::Value in failure messages. It finds this PrintTo through the
 * value's namespace. Arrays and maps print their elements recursively.
 */
#pragma once

#include <Value.h>

#include <ostream>

namespace docdb {
// Readable values in failure messages.
inline void PrintTo(const Value &value, std::ostream *out)
{
    switch (value.kind()) {
    case Value::Kind::Null: *out << "null"; break;
    case Value::Kind::Bool: *out << (value.toBool() ? "true" : "false"); break;
    case Value::Kind::Integer: *out << value.toInteger(); break;
    // The "d" suffix tells a double 1 ("1d") apart from the integer 1.
    case Value::Kind::Double: *out << value.toDouble() << "d"; break;
    case Value::Kind::Timestamp: *out << "ts(" << value.toTimestamp().seconds << "," << value.toTimestamp().nanos << ")"; break;
    case Value::Kind::String: *out << '"' << value.toString().toStdString() << '"'; break;
    // Bytes print as hex, so any byte shows as two readable characters.
    case Value::Kind::Bytes: *out << "bytes(" << value.toBytes().toHex().toStdString() << ")"; break;
    case Value::Kind::Reference: *out << "ref(" << value.toReference().path.toStdString() << ")"; break;
    case Value::Kind::GeoPoint: *out << "geo(" << value.toGeoPoint().latitude << "," << value.toGeoPoint().longitude << ")"; break;
    case Value::Kind::Array: {
        *out << "[";
        // Each element is followed by a comma, the last one too. An array of 1 and "a" prints as
        // [1,"a",].
        for (const Value &v : *value.arrayIf()) { PrintTo(v, out); *out << ","; }
        *out << "]";
        break;
    }
    case Value::Kind::Map: {
        *out << "{";
        // Map entries print in the map's own iteration order, as key:value followed by a comma.
        for (auto it = value.mapIf()->begin(); it != value.mapIf()->end(); ++it) {
            *out << it.key().toStdString() << ":";
            PrintTo(it.value(), out);
            *out << ",";
        }
        *out << "}";
        break;
    }
    case Value::Kind::ServerTimestamp: *out << "serverTimestamp"; break;
    }
}
} // namespace docdb
