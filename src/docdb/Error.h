#pragma once

#include <QString>

namespace docdb {

// A failed call: the gRPC status code and a description for logs and
// lastError fields. Descriptions never carry tokens, headers or keys.
struct Error
{
    // The gRPC status codes, by their numbers.
    enum Code {
        Ok = 0,
        Cancelled = 1,
        Unknown = 2,
        InvalidArgument = 3,
        DeadlineExceeded = 4,
        NotFound = 5,
        AlreadyExists = 6,
        PermissionDenied = 7,
        ResourceExhausted = 8,
        FailedPrecondition = 9,
        Aborted = 10,
        OutOfRange = 11,
        Unimplemented = 12,
        Internal = 13,
        Unavailable = 14,
        DataLoss = 15,
        Unauthenticated = 16,
    };

    Code code = Unknown;
    QString description;

    bool operator==(const Error &) const = default;
};

} // namespace docdb
