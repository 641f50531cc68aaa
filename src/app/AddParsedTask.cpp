/*
 * Forwards a parsed quick-add line to TaskStore::add, moving in its text, tags, due date and
 * priority and filling every other argument with an empty or default value.
 */
#include "AddParsedTask.h"

#include "TaskStore.h"

QCoro::Task<std::optional<QString>> addParsedTask(TaskStore &tasks, QuickAddParser::Result result)
{
    co_return co_await tasks.add(std::move(result.text), std::move(result.tags), std::move(result.dueDate),
                                 result.today, std::nullopt, QStringLiteral("none"), QString(),
                                 QList<MTask::Subtask>(), std::move(result.priority), std::nullopt,
                                 std::nullopt);
}
