#pragma once

#include "Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace docdb {

// The outcome of a call: a value or the error that stopped it.
template<typename T>
class Result
{
public:
    // An unanswered call (containers and QCoro::waitFor need a default).
    Result() : m_data(std::in_place_index<1>, Error{Error::Unknown, QStringLiteral("No answer.")}) {}
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only valid when ok() / !ok() respectively.
    const T &value() const { return std::get<0>(m_data); }
    T &value() { return std::get<0>(m_data); }
    const Error &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// The outcome of a call that gives nothing back: no error means success.
using Status = std::optional<Error>;

} // namespace docdb
