#pragma once

#include "Checkin.h"
#include "KeyResult.h"
#include "LiveStore.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace docdb {
struct QuerySnapshot;
} // namespace docdb

// What the weekly check-in needs: the org's key results of the current
// quarter (read once per start) and this week's check-ins (kept live), and
// the write of a member's check-in.
class OKRStore : public LiveStore
{
    Q_OBJECT
    Q_PROPERTY(QList<KeyResult> keyResults READ keyResults NOTIFY keyResultsChanged)
    Q_PROPERTY(QMap<QString, Checkin> checkins READ checkins NOTIFY checkinsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit OKRStore(QObject *parent = nullptr);

    const QList<KeyResult> &keyResults() const { return m_keyResults; }
    // This week's check-ins by key-result id.
    const QMap<QString, Checkin> &checkins() const { return m_checkins; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &authorName() const { return m_authorName; }

    void start(const QString &orgId, const QString &uid, const std::optional<QString> &authorName);
    void stop();
    // Shows the sample key results and ratings; until the next start or stop
    // a check-in changes them in memory instead of the database.
    void loadMock();

    // Saves this week's rating of the key result. Failures go to lastError.
    QCoro::Task<void> checkIn(KeyResult keyResult, QString confidence, QString note);

    // The listener's handler.
    void applyCheckinSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery);

    // Stable sort by objective title, then title, in plain text order.
    static void sortKeyResults(QList<KeyResult> &keyResults);

Q_SIGNALS:
    void keyResultsChanged();
    void checkinsChanged();
    void loadedChanged();

private:
    QCoro::Task<void> loadKeyResults(QString orgId, int year, int quarter, quint64 generation);
    void setKeyResults(QList<KeyResult> keyResults);
    void setCheckins(QMap<QString, Checkin> checkins);
    void setLoaded(bool loaded);

    QList<KeyResult> m_keyResults;
    QMap<QString, Checkin> m_checkins;
    bool m_loaded = false;
    Listener m_listener;
    std::optional<QString> m_authorName;
    // Bumped by start and stop: a load that sees another value when it ends
    // was for an earlier start and publishes nothing.
    quint64 m_generation = 0;
    bool m_onSample = false;
};
