#pragma once

#include <QColor>
#include <QFont>

class QWidget;
class Session;

// The shared environment of every root view: the body font, the accent tint
// and the session, whose seven owned objects every view below finds through
// sessionOf().
namespace SessionEnvironment {

QFont bodyFont();
QColor accent();
// Gives the root view the environment; returns it for chaining.
QWidget *apply(QWidget *root, Session *session);
// The session of the nearest root view above (or at) the widget.
Session *sessionOf(const QWidget *widget);

} // namespace SessionEnvironment

inline QWidget *withSessionEnvironment(QWidget *root, Session *session)
{
    return SessionEnvironment::apply(root, session);
}
