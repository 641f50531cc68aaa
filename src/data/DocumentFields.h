#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <optional>

// Typed reads of a document's fields, shared by the records: a field that is
// missing or of another type reads as absent, never as a default.
namespace DocumentFields {

const docdb::Value *field(const docdb::Map &data, const char *key);
std::optional<QString> textOf(const docdb::Map &data, const char *key);
// An array of strings only; any other element makes the whole field absent.
std::optional<QStringList> textListOf(const docdb::Map &data, const char *key);
// A double cut toward zero, when it is finite and fits a signed 64-bit integer.
std::optional<qint64> truncated(double value);
// An integer, or a double cut toward zero.
std::optional<qint64> integerOf(const docdb::Map &data, const char *key);
// The same reads of a field's value already found.
std::optional<QStringList> textListOf(const docdb::Value &value);
std::optional<qint64> integerOf(const docdb::Value &value);

} // namespace DocumentFields
