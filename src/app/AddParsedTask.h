#pragma once

#include "QuickAddParser.h"

#include <QCoro/QCoroTask>

#include <optional>

class TaskStore;

// Adds a parsed task line as a new task: no description, steps, link or
// effort, repeat "none". Gives the new id, none when the add failed (the store
// records why in lastError).
QCoro::Task<std::optional<QString>> addParsedTask(TaskStore &tasks, QuickAddParser::Result result);
