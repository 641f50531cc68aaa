/*
 * Attaches an AppEnvironment to a root widget through a holder object parented to it, and finds it
 * again by walking up from any widget. forSession fills the value from the session and the theme.
 * withSessionEnvironment applies the font and accent to the root and stores the value or replaces
 * an earlier one.
 */
#include "AppEnvironment.h"

#include "Session.h"
#include "Theme.h"

#include <QPalette>
#include <QWidget>

namespace {

// Carries the value on the root view; goes with it.
class EnvironmentHolder : public QObject
{
    Q_OBJECT
public:
    // As a child of the root, the holder is deleted together with it.
    EnvironmentHolder(const AppEnvironment &environment, QObject *parent)
        : QObject(parent), environment(environment)
    {
    }
    AppEnvironment environment;
};

EnvironmentHolder *holderOf(const QWidget *widget)
{
    // Searching only direct children keeps a nested root's holder from being found from above it.
    return widget->findChild<EnvironmentHolder *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

AppEnvironment AppEnvironment::forSession(Session *session, WindowRouter *router)
{
    AppEnvironment environment;
    // Assigning to the base copies every store pointer from the session at once.
    static_cast<SessionStores &>(environment) = session->stores();
    environment.session = session;
    environment.ui = session->ui();
    environment.router = router;
    environment.bodyFont = Theme::bodyFontRequest(); // before the tray icon's first frame: no font file read yet
    environment.accent = Theme::accent();
    return environment;
}

const AppEnvironment *AppEnvironment::of(const QWidget *widget)
{
    // The nearest holder wins, so an inner root's environment hides an outer one's.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const EnvironmentHolder *holder = holderOf(w))
            return &holder->environment;
    }
    return nullptr;
}

QWidget *withSessionEnvironment(QWidget *root, const AppEnvironment &environment)
{
    root->setFont(environment.bodyFont);
    QPalette palette = root->palette();
    // Only the Active and Inactive groups take the accent; Disabled keeps its colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, environment.accent);
        palette.setColor(group, QPalette::Link, environment.accent);
    }
    root->setPalette(palette);
    // The value is replaced in place, so a root never has two holders.
    if (EnvironmentHolder *holder = holderOf(root))
        holder->environment = environment;
    else
        new EnvironmentHolder(environment, root);
    return root;
}

#include "AppEnvironment.moc"
