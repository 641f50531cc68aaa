#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

// A context menu read as text: its entries, submenus in brackets, "-" for a
// divider; and an entry found by its text, in submenus too.
inline QStringList menuEntries(QMenu *menu)
{
    QStringList list;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            list << QStringLiteral("-");
        else if (a->menu())
            list << a->text() + QStringLiteral(" [") + menuEntries(a->menu()).join(QStringLiteral(", "))
                    + QStringLiteral("]");
        else
            list << a->text();
    }
    return list;
}

inline QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = menuEntry(a->menu(), text))
                return inner;
    }
    return nullptr;
}
