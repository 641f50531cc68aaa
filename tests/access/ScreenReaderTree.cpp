/*
 * Builds the accessibility tree of a process by running the Python reader script named at build
 * time with that process's id, then parsing the JSON it prints into nested nodes. Each node is
 * built recursively from its JSON object, with children in the order they were listed. visit walks
 * the tree depth first and hands each node a slash-separated path, and findAll and shownWindows
 * filter nodes on top of that. A failed step is recorded as text in the tree's error field and the
 * tree comes back with no windows; there are no exceptions.
 */
#include "ScreenReaderTree.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#ifndef MIRVON_READ_TREE
#error "the build names read-tree.py"
#endif

namespace {
// A value that is not an array gives an empty list, and entries that are not strings become empty
// strings.
QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}
} // namespace

QString ScreenReaderNode::spokenName() const
{
    // A whitespace-only name does not count, but a real name is returned untrimmed.
    if (!name.trimmed().isEmpty())
        return name;
    for (const QString &label : labelledBy)
        if (!label.trimmed().isEmpty())
            return label;
    return {};
}

void ScreenReaderNode::visit(const std::function<void(const ScreenReaderNode &, const QString &)> &see,
                             const QString &path) const
{
    // Example: role "push button" named "OK" under path "/frame" gives "/frame/push button 'OK'";
    // with no name the path is just "/frame/push button".
    const QString here = path + QLatin1Char('/') + role + (name.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(name));
    see(*this, here);
    for (const ScreenReaderNode &child : children)
        child.visit(see, here);
}

QList<ScreenReaderNode> ScreenReaderNode::findAll(const std::function<bool(const ScreenReaderNode &)> &match) const
{
    QList<ScreenReaderNode> found;
    // The node itself is offered to match before its descendants, so a matching root is the first
    // entry.
    visit([&](const ScreenReaderNode &node, const QString &) {
        if (match(node))
            found.append(node);
    });
    return found;
}

ScreenReaderNode ScreenReaderNode::fromJson(const QJsonObject &json)
{
    ScreenReaderNode node;
    node.role = json.value(QLatin1String("role")).toString();
    node.name = json.value(QLatin1String("name")).toString();
    node.description = json.value(QLatin1String("description")).toString();
    node.states = strings(json.value(QLatin1String("states")));
    node.actions = strings(json.value(QLatin1String("actions")));
    node.labelledBy = strings(json.value(QLatin1String("labelledBy")));
    // A missing or non-string text leaves the optional empty, so "no text" is distinguished from
    // an empty string.
    if (json.value(QLatin1String("text")).isString())
        node.text = json.value(QLatin1String("text")).toString();
    for (const QJsonValue &child : json.value(QLatin1String("children")).toArray())
        node.children.append(fromJson(child.toObject()));
    return node;
}

ScreenReaderTree ScreenReaderTree::read()
{
    return read(QCoreApplication::applicationPid());
}

ScreenReaderTree ScreenReaderTree::read(qint64 pid)
{
    ScreenReaderTree tree;
    // Debian's own python3: pyatspi is installed for it alone.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIRVON_READ_TREE), QString::number(pid)});
    if (!reader.waitForStarted()) {
        tree.error = QStringLiteral("/usr/bin/python3 did not start: ") + reader.errorString();
        return tree;
    }
    // qWaitFor keeps this process's event loop running for up to 60 s, because the reader's calls
    // are answered on that loop and a blocking wait could stall it.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000)) {
        // The hung reader is killed and reaped before returning.
        reader.kill();
        reader.waitForFinished();
        tree.error = QStringLiteral("the tree reader did not finish");
        return tree;
    }
    const QByteArray out = reader.readAllStandardOutput();
    // A crash or a nonzero exit reports the reader's stderr as the error.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        tree.error = QStringLiteral("the tree reader failed: ") + QString::fromUtf8(reader.readAllStandardError());
        return tree;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &parse);
    if (parse.error != QJsonParseError::NoError) {
        tree.error = QStringLiteral("the tree reader wrote no JSON: ") + parse.errorString();
        return tree;
    }
    // A document without a "windows" array yields no windows and no error.
    for (const QJsonValue &window : document.object().value(QLatin1String("windows")).toArray())
        tree.windows.append(ScreenReaderNode::fromJson(window.toObject()));
    return tree;
}

QList<ScreenReaderNode> ScreenReaderTree::shownWindows() const
{
    QList<ScreenReaderNode> shown;
    for (const ScreenReaderNode &window : windows)
        if (window.has(QStringLiteral("showing")))
            shown.append(window);
    return shown;
}
