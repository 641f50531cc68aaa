/*
 * Loads today's stand-up draft for one org and member from the "vumiDrafts" collection and
 * publishes it through setStandup. Every path ends there: a load, the sample, or clear.
 * m_requested holds the pair of the newest load. loadMock and clear reset it, so a load still
 * waiting on its read sees a mismatch and publishes nothing.
 */
#include "DraftStore.h"

#include "DateISO.h"
#include "DocDb.h"

#include <QPointer>

DraftStore::DraftStore(QObject *parent) : QObject(parent) {}

QCoro::Task<void> DraftStore::load(QString orgId, QString uid)
{
    const QString day = DateISO::today();
    const std::pair<QString, QString> pair{orgId, uid};
    // Set before the await, so a later load or clear can replace it while this read is pending.
    m_requested = pair;
    QPointer<DraftStore> self(this);

    std::optional<MirvonDraft> draft;
    const auto drafts = docdb::Database::instance().collection(QStringLiteral("vumiDrafts"));
    // Ids with a "/" or another invalid segment name no document: no draft.
    const auto document = drafts.ok() ? std::optional(drafts.value().document(MirvonDraft::documentId(orgId, uid, day)))
                                      : std::nullopt;
    if (document && document->ok()) {
        const docdb::Result<docdb::DocumentSnapshot> read = co_await document->value().get();
        if (read.ok() && read.value().exists)
            draft = MirvonDraft::fromDocument(read.value().data, day);
    }
    // The store may be gone after the await, or a newer request may have replaced this one. For
    // example, load("a","u") then load("b","u") leaves ("b","u"), so the first answer is dropped.
    if (!self || m_requested != pair)
        co_return;
    setStandup(draft);
}

void DraftStore::loadMock()
{
    m_requested.reset();
    setStandup(MirvonDraft{QStringLiteral("standup"), DateISO::today(),
                           QStringLiteral("KR3.1 has had no check-in for 9 days. Two overdue tasks point at it "
                                          "\u2014 clear those first and the KR moves.")});
}

void DraftStore::clear()
{
    m_requested.reset();
    setStandup(std::nullopt);
}

void DraftStore::setStandup(const std::optional<MirvonDraft> &draft)
{
    m_standup = draft;
    Q_EMIT standupChanged();
}
