/*
 * Keeps the current quarter's key results and this week's check-ins for one org and member, and
 * writes check-ins. start resets through stop, launches a one-shot coroutine read of objectives
 * and their keyResults subcollections, and listens to the week's check-ins; each snapshot replaces
 * the whole check-in map. A generation counter, bumped by stop and loadMock, lets an older load
 * notice after each await that it is stale and drop its results. loadMock fills sample data and
 * switches checkIn to edit memory instead of the database.
 */
#include "OKRStore.h"

#include "Clock.h"
#include "DateISO.h"
#include "DocDb.h"
#include "DocumentFields.h"
#include "MockMember.h"
#include "TextOrder.h"

#include <QPointer>

#include <algorithm>

using docdb::Map;
using docdb::Value;

OKRStore::OKRStore(QObject *parent) : LiveStore(parent) {}

void OKRStore::start(const QString &orgId, const QString &uid, const std::optional<QString> &authorName)
{
    // stop() runs first; it bumps the generation and removes the listener, so the previous org's
    // load or listener cannot write into this session.
    stop();
    m_orgId = orgId;
    m_uid = uid;
    m_authorName = authorName;
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    // The load coroutine is not awaited. The generation passed by value is how it later learns it
    // has gone stale.
    loadKeyResults(orgId, quarter.year, quarter.quarter, m_generation);

    const DateISO::Quarter now = DateISO::currentQuarter();
    const auto weekId = DateISO::currentWeekId(now.year, now.quarter, Clock::now());
    // Without a week id or the check-ins collection, no listener is made, but the key result load
    // already started continues.
    if (!weekId)
        return;
    const auto checkins = docdb::Database::instance().collection(QStringLiteral("checkins"));
    if (failed(checkins))
        return;
    m_listener.listen(checkins.value()
                          .whereEqualTo(QStringLiteral("orgId"), orgId)
                          .whereEqualTo(QStringLiteral("year"), now.year)
                          .whereEqualTo(QStringLiteral("quarter"), now.quarter)
                          .whereEqualTo(QStringLiteral("weekId"), *weekId)
                          .addSnapshotListener(this, [this](const docdb::Result<docdb::QuerySnapshot> &delivery) {
                              applyCheckinSnapshot(delivery);
                          }));
}

void OKRStore::stop()
{
    // A running loadKeyResults sees the new generation at its next check and returns without
    // touching the store.
    ++m_generation;
    // Leaving sample mode makes checkIn write to the database again.
    m_onSample = false;
    m_listener.remove();
    setKeyResults({});
    setCheckins({});
    setLoaded(false);
}

void OKRStore::sortKeyResults(QList<KeyResult> &keyResults)
{
    // Each title's TextOrder key is computed once rather than on every comparison. Keys compare as
    // number lists, objective title first and then the key result's title, and stable_sort keeps
    // the read order on ties.
    struct Keyed
    {
        QList<uint> objective;
        QList<uint> title;
        KeyResult keyResult;
    };
    QList<Keyed> keyed;
    for (KeyResult &keyResult : keyResults)
        keyed.append({TextOrder::key(keyResult.objectiveTitle), TextOrder::key(keyResult.title), std::move(keyResult)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.objective != b.objective ? a.objective < b.objective : a.title < b.title;
    });
    keyResults.clear();
    for (Keyed &entry : keyed)
        keyResults.append(std::move(entry.keyResult));
}

QCoro::Task<void> OKRStore::loadKeyResults(QString orgId, int year, int quarter, quint64 generation)
{
    // Parameters are taken by value because the coroutine runs past its caller; references would
    // dangle after the first co_await. self tells whether the store was deleted while suspended.
    QPointer<OKRStore> self(this);
    // Ends the load with a failure, unless the store moved on meanwhile.
    auto fail = [&](const QString &description) {
        if (!self || m_generation != generation)
            return;
        setLastError(description);
        setLoaded(true);
    };

    const auto objectives = docdb::Database::instance().collection(QStringLiteral("objectives"));
    if (!objectives.ok()) {
        fail(objectives.error().description);
        co_return;
    }
    const docdb::Result<docdb::QuerySnapshot> read = co_await objectives.value()
                                                         .whereEqualTo(QStringLiteral("orgId"), orgId)
                                                         .whereEqualTo(QStringLiteral("year"), year)
                                                         .whereEqualTo(QStringLiteral("quarter"), quarter)
                                                         .get();
    if (!read.ok()) {
        fail(read.error().description);
        co_return;
    }
    QList<KeyResult> gathered;
    // Objectives are read one after another, each awaiting its keyResults subcollection. Any
    // failed read ends the whole load and discards what was gathered.
    for (const docdb::DocumentSnapshot &objective : read.value().documents) {
        // After each resumption the store may be deleted or restarted; the gathered results are
        // then abandoned.
        if (!self || m_generation != generation)
            co_return;
        // A missing title or team becomes an empty string.
        const QString objectiveTitle = DocumentFields::textOf(objective.data, "title").value_or(QString());
        const QString objectiveTeam = DocumentFields::textOf(objective.data, "team").value_or(QString());
        const auto document = objectives.value().document(objective.id);
        const auto keyResults = document.ok() ? document.value().collection(QStringLiteral("keyResults"))
                                              : docdb::Result<docdb::CollectionReference>(document.error());
        if (!keyResults.ok()) {
            fail(keyResults.error().description);
            co_return;
        }
        const docdb::Result<docdb::QuerySnapshot> results = co_await keyResults.value().get();
        if (!results.ok()) {
            fail(results.error().description);
            co_return;
        }
        for (const docdb::DocumentSnapshot &result : results.value().documents) {
            // Documents that fromDocument rejects are skipped.
            if (auto keyResult = KeyResult::fromDocument(result.id, result.data, objective.id, objectiveTitle,
                                                         objectiveTeam))
                gathered.append(std::move(*keyResult));
        }
    }
    if (!self || m_generation != generation)
        co_return;
    sortKeyResults(gathered);
    setKeyResults(std::move(gathered));
    setLoaded(true);
}

void OKRStore::applyCheckinSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery)
{
    if (failed(delivery))
        return;
    // The map is rebuilt from each snapshot. QMap::insert keeps the last document read for each
    // key result id.
    QMap<QString, Checkin> checkins;
    for (const docdb::DocumentSnapshot &document : delivery.value().documents) {
        if (auto checkin = Checkin::fromDocument(document.data))
            checkins.insert(checkin->krId, *checkin);
    }
    setCheckins(std::move(checkins));
}

QCoro::Task<void> OKRStore::checkIn(KeyResult keyResult, QString confidence, QString note)
{
    // Sample mode writes nothing. The check-in is built with the sample member as author and
    // inserted into a copy of the map.
    if (m_onSample) {
        // The sample's rating changes in memory, as the listener would show it.
        const auto checkin = Checkin::fromDocument({{QStringLiteral("krId"), keyResult.id},
                                                    {QStringLiteral("confidence"), confidence},
                                                    {QStringLiteral("note"), note.trimmed()},
                                                    {QStringLiteral("authorId"), MockMember::uid}});
        if (checkin) {
            QMap<QString, Checkin> checkins = m_checkins;
            checkins.insert(keyResult.id, *checkin);
            setCheckins(std::move(checkins));
        }
        co_return;
    }
    // Before start there is no org, so nothing is written.
    if (!m_orgId)
        co_return;
    const QString orgId = *m_orgId;
    const DateISO::Quarter now = DateISO::currentQuarter();
    const auto weekId = DateISO::currentWeekId(now.year, now.quarter, Clock::now());
    // A confidence outside Checkin::confidences() or a missing current week ends the call
    // silently, with no error set.
    if (!weekId || !Checkin::confidences().contains(confidence))
        co_return;
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    // The id depends only on org, team, quarter, week and key result, so a second check-in for the
    // same key result that week writes the same document.
    const QString documentId =
        Checkin::documentId(orgId, keyResult.team, quarter.year, quarter.quarter, *weekId, keyResult.id);
    // Author fields are null when start had no uid or name. The note is trimmed, and updatedAt is
    // filled in by the server.
    Map fields{
        {QStringLiteral("teamWeekKey"),
         Checkin::teamWeekKey(orgId, keyResult.team, quarter.year, quarter.quarter, *weekId)},
        {QStringLiteral("krQuarterKey"), Checkin::krQuarterKey(orgId, keyResult.id, quarter.year, quarter.quarter)},
        {QStringLiteral("orgId"), orgId},
        {QStringLiteral("teamId"), keyResult.team},
        {QStringLiteral("year"), quarter.year},
        {QStringLiteral("quarter"), quarter.quarter},
        {QStringLiteral("weekId"), *weekId},
        {QStringLiteral("objId"), keyResult.objId},
        {QStringLiteral("krId"), keyResult.id},
        {QStringLiteral("confidence"), confidence},
        {QStringLiteral("note"), note.trimmed()},
        {QStringLiteral("authorId"), m_uid ? Value(*m_uid) : Value(nullptr)},
        {QStringLiteral("authorName"), m_authorName ? Value(*m_authorName) : Value(nullptr)},
        {QStringLiteral("updatedAt"), docdb::ServerTimestamp{}},
    };

    // The id is made of the team and other data: a "/" or another invalid
    // segment fails the write instead of naming another document.
    const auto checkins = docdb::Database::instance().collection(QStringLiteral("checkins"));
    const auto document = checkins.ok() ? checkins.value().document(documentId)
                                        : docdb::Result<docdb::DocumentReference>(checkins.error());
    if (failed(document))
        co_return;
    QPointer<OKRStore> self(this);
    // The document is read only to learn whether it exists, so createdAt is added only on the
    // first write.
    const docdb::Result<docdb::DocumentSnapshot> existing = co_await document.value().get();
    if (!self)
        co_return;
    if (failed(existing))
        co_return;
    if (!existing.value().exists)
        fields.insert(QStringLiteral("createdAt"), docdb::ServerTimestamp{});
    // A status holding an error becomes the last error. On success nothing here changes the
    // check-in map.
    const docdb::Status status = co_await document.value().set(fields, docdb::SetOptions{true});
    if (self && status)
        self->setLastError(status->description);
}

void OKRStore::loadMock()
{
    // Bumping the generation keeps a load still running from replacing the sample data later.
    ++m_generation;
    const QString objective = QStringLiteral("Grow enterprise clients from 9 to 20");
    const auto make = [&](const char *id, const char *title, bool owned) {
        Map data{{QStringLiteral("title"), QString::fromUtf8(title)}};
        if (owned)
            data.insert(QStringLiteral("ownerId"), MockMember::uid);
        // The result of fromDocument is dereferenced directly, so these sample documents must be
        // accepted.
        return *KeyResult::fromDocument(QString::fromLatin1(id), data, QStringLiteral("o1"), objective,
                                        QStringLiteral("growth"));
    };
    setKeyResults({make("k1", "Run a win-back on expired trials", true),
                   make("k2", "Cut the setup wizard from 6 steps to 3", true),
                   make("k3", "Draft articles for the top 20 questions", false)});
    const auto checkin = Checkin::fromDocument({{QStringLiteral("krId"), QStringLiteral("k2")},
                                                {QStringLiteral("confidence"), QStringLiteral("amber")},
                                                {QStringLiteral("note"), QStringLiteral("Design review slipped a week.")}});
    setCheckins({{QStringLiteral("k2"), *checkin}});
    // The sample member owns the first two key results.
    m_uid = MockMember::uid;
    // While set, checkIn edits the map in memory instead of writing.
    m_onSample = true;
    setLoaded(true);
}

void OKRStore::setKeyResults(QList<KeyResult> keyResults)
{
    m_keyResults = std::move(keyResults);
    // Each setter emits its signal even when the value has not changed.
    Q_EMIT keyResultsChanged();
}

void OKRStore::setCheckins(QMap<QString, Checkin> checkins)
{
    m_checkins = std::move(checkins);
    Q_EMIT checkinsChanged();
}

void OKRStore::setLoaded(bool loaded)
{
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}
