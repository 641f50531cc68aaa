/*
 * Gives a root widget the body font and the accent palette, and tags it with the session as a
 * dynamic property; sessionOf() finds that session by walking up the parent chain from any widget.
 */
#include "SessionEnvironment.h"

#include "Session.h"
#include "Theme.h"

#include <QPalette>
#include <QWidget>

namespace SessionEnvironment {

namespace {
constexpr const char *kSessionProperty = "mirvonSession";
}

QFont bodyFont()
{
    return Theme::bodyFont();
}

QColor accent()
{
    return Theme::accent();
}

QWidget *apply(QWidget *root, Session *session)
{
    root->setFont(bodyFont());
    QPalette palette = root->palette();
    // Only the active and inactive groups get the accent; the disabled group keeps the palette's
    // own colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::Link, accent());
    }
    root->setPalette(palette);
    root->setProperty(kSessionProperty, QVariant::fromValue(static_cast<QObject *>(session)));
    return root;
}

Session *sessionOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kSessionProperty);
        // The first widget holding the property ends the search; if its value is not a Session,
        // qobject_cast yields null and no higher widget is tried.
        if (value.isValid())
            return qobject_cast<Session *>(value.value<QObject *>());
    }
    return nullptr;
}

} // namespace SessionEnvironment
