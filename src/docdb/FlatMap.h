#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace docdb {

// A view of the key that a QString key is compared with directly, without
// making a QString of it first.
template<typename Key, typename K>
concept KeyView = std::same_as<Key, QString> && (std::same_as<K, QLatin1StringView> || std::same_as<K, QStringView>);

// An ordered map held as one implicitly shared array of (key, value) pairs
// kept sorted by key: a lookup is a binary search, iteration goes by key as
// QMap's does, and a copy shares the array until either side writes. It has
// the part of QMap's interface that documents need; a document's fields are
// mostly built once and read many times, so an insert in the middle moves
// the pairs after it rather than keeping a node per pair.
template<typename Key, typename T>
class FlatMap
{
public:
    using key_type = Key;
    using mapped_type = T;
    using size_type = qsizetype;
    using Entry = std::pair<Key, T>;
    using Entries = QList<Entry>;

    class const_iterator;
    // Walks the values in key order, as QMap's iterators do; key() gives the key.
    class iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qsizetype;
        using value_type = T;
        using pointer = T *;
        using reference = T &;

        iterator() = default;
        const Key &key() const { return m_at->first; }
        T &value() const { return m_at->second; }
        T &operator*() const { return m_at->second; }
        T *operator->() const { return &m_at->second; }
        iterator &operator++() { ++m_at; return *this; }
        iterator operator++(int) { iterator was = *this; ++m_at; return was; }
        iterator &operator--() { --m_at; return *this; }
        iterator operator--(int) { iterator was = *this; --m_at; return was; }
        bool operator==(const iterator &) const = default;

    private:
        friend class FlatMap;
        friend class const_iterator;
        explicit iterator(Entry *at) : m_at(at) {}
        Entry *m_at = nullptr;
    };
    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qsizetype;
        using value_type = T;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const iterator &it) : m_at(it.m_at) {}
        const Key &key() const { return m_at->first; }
        const T &value() const { return m_at->second; }
        const T &operator*() const { return m_at->second; }
        const T *operator->() const { return &m_at->second; }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator &operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        bool operator==(const const_iterator &) const = default;

    private:
        friend class FlatMap;
        explicit const_iterator(const Entry *at) : m_at(at) {}
        const Entry *m_at = nullptr;
    };
    using ConstIterator = const_iterator;
    using Iterator = iterator;

    FlatMap() = default;
    // Of keys given twice the last value stays, as QMap's does.
    FlatMap(std::initializer_list<Entry> entries) : FlatMap(fromEntries(Entries(entries))) {}

    // The map of entries in any order; of keys given twice the last stays.
    static FlatMap fromEntries(Entries entries)
    {
        FlatMap map;
        const auto byKey = [](const Entry &a, const Entry &b) { return a.first < b.first; };
        if (!std::is_sorted(entries.cbegin(), entries.cend(), byKey))
            std::stable_sort(entries.begin(), entries.end(), byKey);
        // Equal keys now stand together, the last given last.
        const auto sameKey = [](const Entry &a, const Entry &b) { return a.first == b.first; };
        if (std::adjacent_find(entries.cbegin(), entries.cend(), sameKey) != entries.cend()) {
            Entries kept;
            kept.reserve(entries.size());
            for (qsizetype i = 0; i < entries.size(); ++i)
                if (i + 1 == entries.size() || !(entries.at(i).first == entries.at(i + 1).first))
                    kept.append(std::move(entries[i]));
            entries = std::move(kept);
        }
        map.m_entries = std::move(entries);
        return map;
    }
    // The map of entries already in strictly increasing key order, taken as
    // they are.
    static FlatMap fromSorted(Entries entries)
    {
        Q_ASSERT(std::adjacent_find(entries.cbegin(), entries.cend(),
                                    [](const Entry &a, const Entry &b) { return !(a.first < b.first); })
                 == entries.cend());
        FlatMap map;
        map.m_entries = std::move(entries);
        return map;
    }
    // The pairs in key order, shared with the map.
    const Entries &entries() const { return m_entries; }

    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool empty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }

    bool contains(const Key &key) const { return constFind(key) != constEnd(); }
    template<typename K> requires KeyView<Key, K>
    bool contains(K key) const { return constFind(key) != constEnd(); }

    T value(const Key &key, const T &defaultValue = T()) const
    {
        const const_iterator it = constFind(key);
        return it == constEnd() ? defaultValue : it.value();
    }
    template<typename K> requires KeyView<Key, K>
    T value(K key, const T &defaultValue = T()) const
    {
        const const_iterator it = constFind(key);
        return it == constEnd() ? defaultValue : it.value();
    }

    const_iterator constFind(const Key &key) const { return found(key); }
    template<typename K> requires KeyView<Key, K>
    const_iterator constFind(K key) const { return found(key); }
    const_iterator find(const Key &key) const { return found(key); }
    iterator find(const Key &key)
    {
        const qsizetype at = lowerBound(key);
        if (at == size() || !(m_entries.at(at).first == key))
            return end();
        return iterator(m_entries.data() + at);
    }

    // Puts the value at the key, in place of what was there.
    iterator insert(const Key &key, const T &value)
    {
        const qsizetype at = lowerBound(key);
        if (at < size() && m_entries.at(at).first == key)
            m_entries[at].second = value;
        else
            m_entries.insert(at, Entry(key, value));
        return iterator(m_entries.data() + at);
    }
    // Every entry of other, in place of this map's at the same keys.
    void insert(const FlatMap &other)
    {
        if (other.isEmpty())
            return;
        if (isEmpty()) {
            *this = other;
            return;
        }
        Entries merged;
        merged.reserve(size() + other.size());
        auto mine = m_entries.cbegin();
        auto theirs = other.m_entries.cbegin();
        while (mine != m_entries.cend() || theirs != other.m_entries.cend()) {
            if (theirs == other.m_entries.cend() || (mine != m_entries.cend() && mine->first < theirs->first)) {
                merged.append(*mine++);
            } else {
                if (mine != m_entries.cend() && mine->first == theirs->first)
                    ++mine;
                merged.append(*theirs++);
            }
        }
        m_entries = std::move(merged);
    }
    // The value at the key, made (default) when there is none.
    T &operator[](const Key &key)
    {
        const qsizetype at = lowerBound(key);
        if (at == size() || !(m_entries.at(at).first == key))
            m_entries.insert(at, Entry(key, T()));
        return m_entries[at].second;
    }
    T operator[](const Key &key) const { return value(key); }

    qsizetype remove(const Key &key)
    {
        const qsizetype at = lowerBound(key);
        if (at == size() || !(m_entries.at(at).first == key))
            return 0;
        m_entries.removeAt(at);
        return 1;
    }
    T take(const Key &key)
    {
        const qsizetype at = lowerBound(key);
        if (at == size() || !(m_entries.at(at).first == key))
            return T();
        T taken = std::move(m_entries[at].second);
        m_entries.removeAt(at);
        return taken;
    }
    iterator erase(const_iterator it)
    {
        const qsizetype at = it.m_at - m_entries.constData();
        m_entries.removeAt(at);
        return iterator(m_entries.data() + at);
    }

    QList<Key> keys() const
    {
        QList<Key> keys;
        keys.reserve(size());
        for (const Entry &entry : m_entries)
            keys.append(entry.first);
        return keys;
    }
    QList<T> values() const
    {
        QList<T> values;
        values.reserve(size());
        for (const Entry &entry : m_entries)
            values.append(entry.second);
        return values;
    }

    // Writable iterators make the map its own first, as QMap's do.
    iterator begin() { return iterator(m_entries.data()); }
    iterator end() { return iterator(m_entries.data() + size()); }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator cbegin() const { return constBegin(); }
    const_iterator cend() const { return constEnd(); }
    const_iterator constBegin() const { return const_iterator(m_entries.constData()); }
    const_iterator constEnd() const { return const_iterator(m_entries.constData() + size()); }

    friend bool operator==(const FlatMap &a, const FlatMap &b) { return a.m_entries == b.m_entries; }
    friend bool operator!=(const FlatMap &a, const FlatMap &b) { return !(a == b); }

private:
    template<typename K>
    qsizetype lowerBound(const K &key) const
    {
        const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                         [](const Entry &entry, const K &k) { return entry.first < k; });
        return it - m_entries.cbegin();
    }
    template<typename K>
    const_iterator found(const K &key) const
    {
        const qsizetype at = lowerBound(key);
        if (at == size() || !(m_entries.at(at).first == key))
            return constEnd();
        return const_iterator(m_entries.constData() + at);
    }

    Entries m_entries;
};

} // namespace docdb
