#pragma once

#include "Org.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace docdb {
struct DocumentSnapshot;
}

// The orgs the member belongs to, sorted by name, and the selected one, whose
// id the other stores work in. The selection survives restarts in the user
// default "mirvon.orgId".
class OrgStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Org> orgs READ orgs WRITE setOrgs NOTIFY orgsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(std::optional<QString> selectedOrgId READ selectedOrgId WRITE setSelectedOrgId NOTIFY
                   selectedOrgIdChanged)

public:
    static inline const QString defaultsKey = QStringLiteral("mirvon.orgId");

    // Restores the remembered selection (and writes it back).
    explicit OrgStore(QObject *parent = nullptr);

    const QList<Org> &orgs() const { return m_orgs; }
    // The session assigns it too (sample orgs, or none on sign-out); a load
    // still running then publishes nothing.
    void setOrgs(QList<Org> orgs);
    bool loading() const { return m_loading; }
    const std::optional<QString> &selectedOrgId() const { return m_selectedOrgId; }
    // Every assignment is announced and then persisted.
    void setSelectedOrgId(const std::optional<QString> &id);

    void persistSelection() const;

    // Reads every org, keeps those with a member document for uid, sorts them
    // and repairs the selection. A failed read of "orgs" gives no orgs.
    QCoro::Task<void> load(QString uid);
    // The org when orgs/{org}/members/{uid} exists, else none.
    static QCoro::Task<std::optional<Org>> memberOrg(docdb::DocumentSnapshot orgDocument, QString uid);

    std::optional<Org> selectedOrg() const;
    std::optional<Org> selectedOrg(const QList<Org> &orgs) const;

    // Stable sort by name in plain text order.
    static void sortByName(QList<Org> &orgs);

Q_SIGNALS:
    void orgsChanged();
    void loadingChanged();
    void selectedOrgIdChanged();

private:
    void publishOrgs(QList<Org> orgs);
    void setLoading(bool loading);

    QList<Org> m_orgs;
    bool m_loading = false;
    std::optional<QString> m_selectedOrgId;
    // Bumped by every load and every outside assignment of orgs; a load that
    // sees another value when it ends is stale.
    quint64 m_generation = 0;
};
