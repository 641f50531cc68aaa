#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class HandButton;

// The app's segmented control: pill-shaped segments on a muted track, the
// selected one raised on a surface fill. Keys are any QVariant; the segment
// whose key equals `selection` is selected (none when no key matches).
// Pressing a segment assigns its key, also when it is already selected.
class Segmented : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)

public:
    struct Option
    {
        QVariant key;
        QString label;
        std::optional<QString> icon;
    };

    Segmented(const QList<Option> &options, bool large = false, QWidget *parent = nullptr);

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant &key);
    // The index of the selected segment, or -1.
    int selectedIndex() const;
    bool large() const { return large_; }
    const QList<Option> &options() const { return options_; }
    // The segment at `index`, or null out of range.
    HandButton *segment(int index) const { return segments_.value(index); }
    int indexOf(const HandButton *segment) const;

Q_SIGNALS:
    void selectionChanged(const QVariant &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTabStop();

    QList<Option> options_;
    QList<HandButton *> segments_;
    QVariant selection_;
    bool large_;
};
