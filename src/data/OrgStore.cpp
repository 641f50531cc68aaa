/*
 * Loads the orgs the member belongs to and keeps the selected org id in user defaults. load reads
 * the whole "orgs" collection and starts one membership check per org document. It keeps the orgs
 * whose member document exists, sorts them by name and publishes them, then moves the selection
 * when it names none of them. A generation counter, also bumped by setOrgs, lets a load that a
 * later load or assignment overtook drop its result. A QPointer stops a load from touching a store
 * destroyed while it waited.
 */
#include "OrgStore.h"

#include "DocDb.h"
#include "TextOrder.h"
#include "UserDefaults.h"

#include <QPointer>

#include <algorithm>

OrgStore::OrgStore(QObject *parent) : QObject(parent)
{
    // Writing the restored value straight back removes the key when nothing was stored.
    m_selectedOrgId = UserDefaults::shared().stringValue(defaultsKey);
    persistSelection();
}

void OrgStore::setOrgs(QList<Org> orgs)
{
    ++m_generation;
    publishOrgs(std::move(orgs));
    // A load overtaken here returns before its own setLoading(false), so the flag is cleared here
    // instead.
    if (m_loading)
        setLoading(false);
}

void OrgStore::setSelectedOrgId(const std::optional<QString> &id)
{
    m_selectedOrgId = id;
    Q_EMIT selectedOrgIdChanged();
    persistSelection();
}

void OrgStore::persistSelection() const
{
    if (m_selectedOrgId)
        UserDefaults::shared().setString(defaultsKey, *m_selectedOrgId);
    else
        UserDefaults::shared().remove(defaultsKey);
}

void OrgStore::sortByName(QList<Org> &orgs)
{
    // Each name's TextOrder key is worked out once, not on every comparison; each org is moved
    // into its pair and then back out in sorted order.
    QList<std::pair<QList<uint>, Org>> keyed;
    for (Org &org : orgs)
        keyed.append({TextOrder::key(org.name), std::move(org)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    orgs.clear();
    for (auto &entry : keyed)
        orgs.append(std::move(entry.second));
}

QCoro::Task<std::optional<Org>> OrgStore::memberOrg(docdb::DocumentSnapshot orgDocument, QString uid)
{
    const auto orgs = docdb::Database::instance().collection(QStringLiteral("orgs"));
    // A path that cannot be built, a failed read or a missing member document all count as not a
    // member.
    if (!orgs.ok())
        co_return std::nullopt;
    const auto org = orgs.value().document(orgDocument.id);
    if (!org.ok())
        co_return std::nullopt;
    const auto members = org.value().collection(QStringLiteral("members"));
    if (!members.ok())
        co_return std::nullopt;
    // A user id that is no valid id names no member document.
    const auto member = members.value().document(uid);
    if (!member.ok())
        co_return std::nullopt;
    const docdb::Result<docdb::DocumentSnapshot> read = co_await member.value().get();
    if (!read.ok() || !read.value().exists)
        co_return std::nullopt;
    // The org's fields come from the snapshot the caller already read; the member document is only
    // checked for existence.
    co_return Org::fromDocument(orgDocument.id, orgDocument.data);
}

QCoro::Task<void> OrgStore::load(QString uid)
{
    // The value taken here is compared after every wait, so only the most recent load publishes.
    const quint64 generation = ++m_generation;
    setLoading(true);
    QPointer<OrgStore> self(this);
    const auto orgsCollection = docdb::Database::instance().collection(QStringLiteral("orgs"));
    std::optional<docdb::QuerySnapshot> snapshot;
    if (orgsCollection.ok()) {
        const docdb::Result<docdb::QuerySnapshot> read = co_await orgsCollection.value().get();
        if (read.ok())
            snapshot = read.value();
    }
    // Stop if the store is gone, or if another load or setOrgs ran while the read waited.
    if (!self || m_generation != generation)
        co_return;
    // A collection that cannot be built or read publishes an empty list.
    if (!snapshot) {
        publishOrgs({});
        setLoading(false);
        co_return;
    }

    // The checks all start at once (tasks run to their first wait when made)
    // and are then awaited in turn.
    std::vector<QCoro::Task<std::optional<Org>>> checks;
    checks.reserve(snapshot->documents.size());
    for (const docdb::DocumentSnapshot &document : std::as_const(snapshot->documents))
        checks.push_back(memberOrg(document, uid));
    QList<Org> found;
    for (auto &check : checks) {
        if (auto org = co_await check)
            found.append(std::move(*org));
    }
    // Checked again, because the membership checks waited too.
    if (!self || m_generation != generation)
        co_return;

    sortByName(found);
    publishOrgs(found);
    // The selection is kept only if a loaded org has that id; otherwise it becomes the first org
    // by name, or none. For example, remembered id "b" with found orgs [a, c] selects "a".
    const bool selectionLoaded = m_selectedOrgId && std::any_of(found.cbegin(), found.cend(), [&](const Org &org) {
                                     return org.id == *m_selectedOrgId;
                                 });
    if (!selectionLoaded)
        setSelectedOrgId(found.isEmpty() ? std::nullopt : std::optional<QString>(found.first().id));
    setLoading(false);
}

std::optional<Org> OrgStore::selectedOrg() const
{
    return selectedOrg(m_orgs);
}

// Returns none both when nothing is selected and when no org in the list has the selected id.
std::optional<Org> OrgStore::selectedOrg(const QList<Org> &orgs) const
{
    if (!m_selectedOrgId)
        return std::nullopt;
    for (const Org &org : orgs) {
        if (org.id == *m_selectedOrgId)
            return org;
    }
    return std::nullopt;
}

void OrgStore::publishOrgs(QList<Org> orgs)
{
    m_orgs = std::move(orgs);
    Q_EMIT orgsChanged();
}

void OrgStore::setLoading(bool loading)
{
    // Announced on every call, even when the value does not change.
    m_loading = loading;
    Q_EMIT loadingChanged();
}
