/*
 * Makes marked QLabels read as AlertMessage objects named by their text. The first call to mark
 * installs the factory through a function-local static, and mark tags the label with a dynamic
 * property. The factory answers only for tagged labels, and announce sends the events readers
 * react to.
 */
#include "AccessibleAlert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

const char *const alertProperty = "mirvon-accessible-alert";

// The label as an alert named by its text.
class AlertLabel : public QAccessibleWidget
{
public:
    explicit AlertLabel(QLabel *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    // Answering only for the object's own class gives one interface per label, and unmarked labels
    // are left to Qt's default.
    if (!label || className != QLatin1String(object->metaObject()->className())
        || !label->property(alertProperty).toBool())
        return nullptr;
    return new AlertLabel(label);
}

} // namespace

namespace AccessibleAlert {

void mark(QLabel *label)
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    label->setProperty(alertProperty, true);
}

void announce(QLabel *label)
{
    // Nothing is sent when no assistive client is active or the label is hidden or empty.
    if (!QAccessible::isActive() || !label->isVisible() || label->text().isEmpty())
        return;
    // A reader speaks an alert as it appears; a new text is a new alert.
    QAccessibleEvent named(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(label, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace AccessibleAlert
