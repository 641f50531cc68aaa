#pragma once

#include "MirvonDraft.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <optional>
#include <utility>

// Today's stand-up draft of the member in the selected org, read once per load.
class DraftStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<MirvonDraft> standup READ standup NOTIFY standupChanged)

public:
    explicit DraftStore(QObject *parent = nullptr);

    const std::optional<MirvonDraft> &standup() const { return m_standup; }

    // Reads orgs' draft of today; a missing draft or a failed read gives none.
    // Of two loads for the same org and member the later answer wins; a load
    // for an earlier pair, or one still running at clear(), publishes nothing.
    QCoro::Task<void> load(QString orgId, QString uid);
    void loadMock();
    // Sign-out: no draft, and no running load publishes one.
    void clear();

Q_SIGNALS:
    void standupChanged();

private:
    void setStandup(const std::optional<MirvonDraft> &draft);

    std::optional<MirvonDraft> m_standup;
    // The pair of the latest load; none after clear() or loadMock().
    std::optional<std::pair<QString, QString>> m_requested;
};
