#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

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
    // asks the window manager for the keyboard focus. While opens are held
    // (start-up, until the tray icon is drawn) it only notes the request and
    // returns none.
    QWidget *open(const QString &id, bool activate = false);
    void dismiss(const QString &id);
    // Holds opens; releasing carries out the held ones in order (one that was
    // dismissed meanwhile is dropped).
    void holdOpens();
    void releaseOpens();
    // The window if it was built; none otherwise.
    QWidget *window(const QString &id) const;
    bool isOpen(const QString &id) const;

Q_SIGNALS:
    void opened(const QString &id);

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows;
    bool m_holding = false;
    QList<std::pair<QString, bool>> m_held;
};
