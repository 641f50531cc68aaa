#include "FieldNames.h"

#include <QSet>

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace docdb::model {

namespace {

// A standard mutex, which the thread sanitizer sees, where Qt's is not
// built with it.
struct Table
{
    std::mutex lock;
    QSet<QString> names;
};
Q_GLOBAL_STATIC(Table, table)

// The names a thread read last, by a hash of their bytes.
struct Recent
{
    static constexpr std::size_t kSlots = 128; // a power of two
    std::array<std::string, kSlots> bytes;
    std::array<QString, kSlots> names;
};

quint32 hashOf(std::string_view bytes)
{
    quint32 hash = 2166136261u; // FNV-1a
    for (char c : bytes)
        hash = (hash ^ quint8(c)) * 16777619u;
    return hash;
}

} // namespace

QString FieldNames::shared(const QString &name)
{
    if (name.size() > kMaxLength)
        return name;
    Table *names = table();
    if (!names)
        return name; // the process is ending
    const std::lock_guard locker(names->lock);
    if (auto it = names->names.constFind(name); it != names->names.constEnd())
        return *it;
    if (names->names.size() >= kMaxNames)
        return name;
    // A copy of its own, so the table never holds a view into a caller's buffer.
    QString kept = name.isDetached() ? name : QString(name.constData(), name.size());
    names->names.insert(kept);
    return kept;
}

QString FieldNames::fromUtf8(std::string_view name)
{
    // Made on a thread's first name: a static one would take its room in
    // every thread of the process.
    thread_local std::unique_ptr<Recent> made;
    if (!made)
        made = std::make_unique<Recent>();
    Recent &recent = *made;
    const std::size_t slot = hashOf(name) & (Recent::kSlots - 1);
    if (recent.bytes[slot] == name && !recent.names[slot].isNull())
        return recent.names[slot];
    QString text = shared(QString::fromUtf8(name.data(), qsizetype(name.size())));
    recent.bytes[slot].assign(name);
    recent.names[slot] = text;
    return text;
}

} // namespace docdb::model
