#include "AccessibleWindows.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

// Qt's own pieces that live in popup windows and read as they are.
bool stockPopup(const QWidget *widget)
{
    return widget->inherits("QMenu") || widget->inherits("QComboBoxPrivateContainer") || widget->inherits("QTipLabel")
        || widget->inherits("QCompleter") || widget->inherits("QCalendarPopup");
}

bool ownWindow(const QWidget *widget)
{
    if (!widget->isWindow() || widget->inherits("QMainWindow") || widget->inherits("QMessageBox") || stockPopup(widget))
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::Popup:
        return true;
    default:
        return false;
    }
}

// The application with its popup windows among its windows.
class Application : public QAccessibleApplication
{
public:
    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    // The objects at the root of each window, as Qt lists them.
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            QAccessibleInterface *root = window->accessibleRoot();
            if (window->type() == Qt::Desktop || !root || !root->object())
                continue;
            if (window->type() == Qt::Popup) {
                // Only popups of the app's own making, while up.
                const auto *widget = qobject_cast<const QWidget *>(root->object());
                if (!window->isVisible() || !widget || !ownWindow(widget))
                    continue;
            }
            list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Asked once per class up the hierarchy: answer only for the object's own class.
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (object == qApp)
        return new Application;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !ownWindow(widget))
        return nullptr;
    const bool dialog = widget->inherits("QDialog") || widget->windowType() == Qt::Dialog
        || widget->windowType() == Qt::Sheet;
    return new QAccessibleWidget(widget, dialog ? QAccessible::Dialog : QAccessible::Window);
}

} // namespace

namespace AccessibleWindows {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace AccessibleWindows
