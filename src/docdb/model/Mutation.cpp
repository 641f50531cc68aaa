/*
 * Validates a mutation's data by walking its maps and arrays recursively and returning the first
 * problem met. Map keys reached through fields must be non-empty, and a server-timestamp sentinel
 * may stand as a field but never anywhere below an array.
 */
#include "Mutation.h"

namespace docdb::model {

namespace {
// Declared ahead because checkElement and checkArray call each other.
std::optional<Error> checkArray(const Array &array);

// Inside an array a sentinel has no field to stand for.
std::optional<Error> checkElement(const Value &value)
{
    if (value.isServerTimestamp())
        return Error{Error::InvalidArgument, QStringLiteral("A server timestamp cannot be an array element.")};
    // Arrays and maps nested inside an element are searched too, so a sentinel at any depth below
    // an array is refused.
    if (const Array *array = value.arrayIf())
        return checkArray(*array);
    if (const Map *map = value.mapIf())
        for (const Value &inner : *map)
            if (std::optional<Error> error = checkElement(inner))
                return error;
    return std::nullopt;
}

std::optional<Error> checkArray(const Array &array)
{
    for (const Value &element : array)
        if (std::optional<Error> error = checkElement(element))
            return error;
    return std::nullopt;
}

// Fields, at any depth of maps, name a field path: none may be empty.
std::optional<Error> checkFields(const Map &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key().isEmpty())
            return Error{Error::InvalidArgument, QStringLiteral("A field name is empty.")};
        // A map value recurses under the same empty-name rule, while an array value switches to
        // the sentinel check, so a sentinel directly as a field passes.
        if (const Map *inner = it.value().mapIf()) {
            if (std::optional<Error> error = checkFields(*inner))
                return error;
        } else if (const Array *array = it.value().arrayIf()) {
            if (std::optional<Error> error = checkArray(*array))
                return error;
        }
    }
    return std::nullopt;
}
}

std::optional<Error> Mutation::check() const
{
    return checkFields(data);
}

} // namespace docdb::model
