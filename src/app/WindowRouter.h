#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Opens and dismisses the app's windows by id ("main", "signin",
// "settings"). A window is built on its first opening and kept: closing it
// only hides it, and opening it again shows the same one.
class WindowRouter : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;

    static WindowRouter &shared();

    void registerWindow(const QString &id, Factory factory);
    // Shows the window (building it if needed) and raises it; `activate` also
    // asks the window manager for the keyboard focus.
    QWidget *open(const QString &id, bool activate = false);
    void dismiss(const QString &id);
    // The window if it was built; none otherwise.
    QWidget *window(const QString &id) const;
    bool isOpen(const QString &id) const;

Q_SIGNALS:
    void opened(const QString &id);

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows;
};
