#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// One running instance per user session, held as a name on the session bus.
// The first start claims the name; a later start hands its arguments (such as
// a sign-in redirect URL) to the first and exits. Only processes of the same
// user may hand over.
class SingleInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.mirvon.SingleInstance")

public:
    // serviceName is a well-known bus name, e.g. the configured bundle id.
    explicit SingleInstance(QString serviceName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now owns the name (it is the first instance).
    // False when another owns it, there is no session bus or the name is no
    // valid bus name; refusal() then says which.
    bool claim();
    enum class Refusal { none, anotherInstance, noBus, invalidName };
    Refusal refusal() const { return m_refusal; }

    // A well-known bus name: two or more dot-separated elements of letters,
    // digits, "_" and "-", none starting with a digit, 255 characters at most.
    static bool isValidServiceName(const QString &name);
    // From a later start: gives the arguments to the first instance and asks it
    // to come forward. True when the first instance took them.
    bool handOver(const QStringList &arguments);

    bool isPrimary() const { return m_primary; }

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Activate(const QStringList &arguments);

Q_SIGNALS:
    void argumentsReceived(const QStringList &arguments);
    // A later start asked this instance to bring its window forward.
    void activationRequested();

private:
    bool callerIsSameUser() const;

    QString m_serviceName;
    bool m_primary = false;
    Refusal m_refusal = Refusal::none;
};
