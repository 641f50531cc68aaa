#pragma once

#include "MTask.h"
#include "RecordMoves.h"
#include "TaskSection.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The sections of the list view without a copy of their tasks: each part's
// rows, and its tag groups when the section groups by tag and is not
// collapsed, point into `open` and `recentlyDone`, which share the store's
// lists and keep those records alive. A section's own `items` are left empty.
// What the list view is built from on every delivery.
struct TaskListing
{
    struct Patch
    {
        quint64 from = 0;       // the serial of the listing patched
        QSet<QString> sections; // the parts whose rows or groups changed, came or went
        QSet<QString> tasks;    // the ids of the rows that came, changed or went
        // Which records of the patched listing's `open` changed or went;
        // empty when none did. Every other record is in `open` as it was.
        RecordMoves moves;
        // The records of the tasks that came or changed.
        QList<const MTask *> arrivals;
        // Every task that changed stands where it stood, and none came or
        // went: the parts, groups and rows are those before.
        bool inPlace = false;
    };
    struct Group
    {
        QString key; // as MainWindow::TagGroup::key
        std::optional<QString> tag;
        QList<const MTask *> rows;
    };
    struct Part
    {
        TaskSection section;
        QList<const MTask *> rows;
        QList<Group> groups;
    };
    TaskList open;
    TaskList recentlyDone;
    QList<Part> parts;
    quint64 serial = 0; // each listing handed out has its own
    std::optional<Patch> patch;
};
