#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value of T, held once however often it is copied: 16 bytes in
// its holder instead of T's own size, for a part most holders leave out.
// Copies share the value, which cannot be changed in place; assigning one
// replaces it. Compares by value, as std::optional does.
template<typename T>
class SharedOptional
{
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : m_value(std::make_shared<const T>(std::move(value))) {}
    SharedOptional(std::optional<T> value)
        : m_value(value ? std::make_shared<const T>(std::move(*value)) : nullptr)
    {
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    operator std::optional<T>() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    bool operator==(const SharedOptional &other) const
    {
        return m_value == other.m_value || (m_value && other.m_value && *m_value == *other.m_value);
    }
    bool operator==(const T &value) const { return m_value && *m_value == value; }

private:
    std::shared_ptr<const T> m_value;
};
