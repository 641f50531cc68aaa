#pragma once

// The windows a program started by a test has on screen, read over the
// accessibility bus as a screen reader reads them (ScreenReaderTree).
#include "ScreenReaderTree.h"

#include <gtest/gtest.h>

#include <optional>

namespace ShownWindows {

// The shown window titled `title`, or nothing.
inline std::optional<ScreenReaderNode> window(qint64 pid, const QString &title)
{
    const ScreenReaderTree tree = ScreenReaderTree::read(pid);
    EXPECT_TRUE(tree.error.isEmpty()) << tree.error.toStdString();
    for (const ScreenReaderNode &shown : tree.shownWindows())
        if (shown.name == title)
            return shown;
    return std::nullopt;
}

// The text of the field named `field` in the shown window titled `title`
// (another window may have a field of the same name), or nothing.
inline std::optional<QString> fieldText(qint64 pid, const QString &title, const QString &field)
{
    const std::optional<ScreenReaderNode> shown = window(pid, title);
    if (!shown)
        return std::nullopt;
    const QList<ScreenReaderNode> fields =
        shown->findAll([&](const ScreenReaderNode &node) { return node.spokenName() == field && node.text; });
    return fields.isEmpty() ? std::nullopt : fields.first().text;
}

} // namespace ShownWindows
