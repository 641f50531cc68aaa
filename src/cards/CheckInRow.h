#pragma once

#include "Checkin.h"
#include "KeyResult.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ClampedText;
class ConfidenceDot;
class OKRStore;
class QLineEdit;
class SmallButton;

// One key result of the check-in card: its title and objective, this week's
// rating and note when there is one, and three dots (on track, at risk, off
// track). A dot opens the note row with the focus in the note; Return or the
// button saves through OKRStore::checkIn, Escape closes the row. The pick
// and the note stay while the store republishes the row's check-in.
class CheckInRow : public QWidget
{
    Q_OBJECT

public:
    CheckInRow(OKRStore *okrs, const KeyResult &keyResult, const std::optional<Checkin> &existing,
               QWidget *parent = nullptr);

    void setKeyResult(const KeyResult &keyResult);
    const KeyResult &keyResult() const { return keyResult_; }
    void setExisting(const std::optional<Checkin> &existing);
    const std::optional<Checkin> &existing() const { return existing_; }

    const std::optional<QString> &picked() const { return picked_; }
    QString note() const;
    // A save is in flight.
    bool saving() const { return savesInFlight_ > 0; }

    // Picks the rating (the existing note, when there is one, fills the note).
    void pick(const QString &confidence);
    // Escape: closes the note row; the typed note stays.
    void cancelPick();
    // Writes the picked rating and the note; when the write ends, whatever
    // its outcome, the pick is cleared.
    void save();

    // The rating whose dot is filled: the pick, else this week's rating.
    std::optional<QString> selected() const;
    // "At risk · waiting on legal", shown under the titles while nothing is
    // picked; empty when hidden.
    QString existingLine() const;
    ConfidenceDot *dot(const QString &confidence) const;
    QLineEdit *noteField() const { return note_; }
    SmallButton *saveButton() const { return save_; }
    QWidget *noteRow() const { return noteRow_; }

Q_SIGNALS:
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<OKRStore> okrs_;
    KeyResult keyResult_;
    std::optional<Checkin> existing_;
    std::optional<QString> picked_;
    int savesInFlight_ = 0;

    ClampedText *title_;
    ClampedText *objective_;
    ClampedText *existingLine_;
    QList<ConfidenceDot *> dots_;
    QWidget *noteRow_;
    QLineEdit *note_;
    SmallButton *save_;
};
