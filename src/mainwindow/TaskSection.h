#pragma once

#include "MTask.h"
#include "SectionStyle.h"

#include <QList>
#include <QString>

#include <optional>

// One section of the task list, identified by id. A date section's id is its
// bucket's raw name; the other forms ("tag_" + tag, "untagged", "done_" +
// day, "results") keep the ids of all views apart, so one collapsed set
// serves them all.
struct TaskSection
{
    QString id;
    QString label;
    SectionStyle style;
    std::optional<QString> tag; // shared by every row (tag view only)
    QList<MTask> items;
    bool groupByTag = false;    // the card groups its rows by first tag (date view only)
};
