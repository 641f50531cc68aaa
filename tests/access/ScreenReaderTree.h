#pragma once

// What a screen reader reads of this process: its windows and every element
// in them as read over the AT-SPI bus by read-tree.py (Debian's python3 with
// pyatspi), the way Orca reads them. Reading keeps this process's event loop
// turning, since Qt's bridge answers the reader's calls on it.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ScreenReaderNode
{
    QString role;
    QString name;
    QString description;
    QStringList states;
    QStringList actions;
    QStringList labelledBy;
    std::optional<QString> text;
    QList<ScreenReaderNode> children;

    bool has(const QString &state) const { return states.contains(state); }
    // The name, or else the name of the element it is labelled by.
    QString spokenName() const;
    // This element and every one below it, depth first.
    void visit(const std::function<void(const ScreenReaderNode &, const QString &path)> &see,
               const QString &path = {}) const;
    // Every element below (and including) this one that `match` takes.
    QList<ScreenReaderNode> findAll(const std::function<bool(const ScreenReaderNode &)> &match) const;

    static ScreenReaderNode fromJson(const QJsonObject &json);
};

struct ScreenReaderTree
{
    QString error; // empty when the reading worked
    QList<ScreenReaderNode> windows;

    // Reads the tree now, turning the event loop until the reader is done.
    static ScreenReaderTree read();
    // The same of another process on the bus, e.g. the program started by a test.
    static ScreenReaderTree read(qint64 pid);
    // The windows that are on screen.
    QList<ScreenReaderNode> shownWindows() const;
};
