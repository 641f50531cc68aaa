#pragma once

#include "FlatMap.h"

#include <QByteArray>
#include <QList>
#include <QMap> // users of documents take QMap from here
#include <QString>

#include <compare>
#include <cstdint>
#include <variant>

namespace docdb {

// A moment as the database stores it: seconds since 1970 and nanoseconds.
struct Timestamp
{
    qint64 seconds = 0;
    qint32 nanos = 0;

    // Milliseconds since 1970, held at the ends of qint64 beyond them.
    qint64 millis() const;
    static Timestamp fromMillis(qint64 millis);
    auto operator<=>(const Timestamp &) const = default;
};

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
    // NaN equals NaN, as for plain doubles, so a point compares equal to itself.
    bool operator==(const GeoPoint &other) const;
};

// A document's path inside the database ("orgs/o1/personalTasks/t1").
struct Reference
{
    QString path;
    bool operator==(const Reference &) const = default;
};

// Written in place of a value, the server puts its own commit time there.
struct ServerTimestamp
{
    bool operator==(const ServerTimestamp &) const = default;
};

struct Null
{
    bool operator==(const Null &) const = default;
};

class Value;
using Array = QList<Value>;
// Fields by name, walked in name order.
using Map = FlatMap<QString, Value>;

// One field value of a document. Integers and doubles are distinct kinds and
// every kind converts to the wire form and back without loss.
class Value
{
public:
    enum class Kind { Null, Bool, Integer, Double, Timestamp, String, Bytes, Reference, GeoPoint, Array, Map, ServerTimestamp };

    Value() = default;
    Value(Null) {}
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(double d) : m_data(d) {}
    Value(Timestamp t) : m_data(t) {}
    Value(const QString &s) : m_data(s) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(const QByteArray &b) : m_data(b) {}
    Value(Reference r) : m_data(std::move(r)) {}
    Value(GeoPoint g) : m_data(g) {}
    Value(Array a) : m_data(std::move(a)) {}
    Value(Map m) : m_data(std::move(m)) {}
    Value(ServerTimestamp s) : m_data(s) {}

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isTimestamp() const { return kind() == Kind::Timestamp; }
    bool isString() const { return kind() == Kind::String; }
    bool isBytes() const { return kind() == Kind::Bytes; }
    bool isReference() const { return kind() == Kind::Reference; }
    bool isGeoPoint() const { return kind() == Kind::GeoPoint; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isServerTimestamp() const { return kind() == Kind::ServerTimestamp; }

    // Each accessor answers the stored value of its own kind, else a default.
    bool toBool() const { return get<bool>(); }
    qint64 toInteger() const { return get<qint64>(); }
    double toDouble() const { return get<double>(); }
    Timestamp toTimestamp() const { return get<Timestamp>(); }
    QString toString() const { return get<QString>(); }
    QByteArray toBytes() const { return get<QByteArray>(); }
    Reference toReference() const { return get<Reference>(); }
    GeoPoint toGeoPoint() const { return get<GeoPoint>(); }
    Array toArray() const { return get<Array>(); }
    Map toMap() const { return get<Map>(); }

    // Pointers into the stored value, null when it is of another kind.
    const Array *arrayIf() const { return std::get_if<Array>(&m_data); }
    const Map *mapIf() const { return std::get_if<Map>(&m_data); }
    const QString *stringIf() const { return std::get_if<QString>(&m_data); }
    const Reference *referenceIf() const { return std::get_if<Reference>(&m_data); }

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    template<typename T>
    T get() const
    {
        const T *value = std::get_if<T>(&m_data);
        return value ? *value : T{};
    }

    std::variant<Null, bool, qint64, double, Timestamp, QString, QByteArray, Reference, GeoPoint, Array, Map, ServerTimestamp> m_data;
};

} // namespace docdb

// Held in documents' arrays and field lists, which move their elements as
// they grow; no kind of value points into itself.
Q_DECLARE_TYPEINFO(docdb::Value, Q_RELOCATABLE_TYPE);
