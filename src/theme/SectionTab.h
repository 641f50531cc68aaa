#pragma once

#include "HandButton.h"
#include "SectionStyle.h"

#include <functional>

class QPainter;

// The folder-tab header of a list section: symbol, label, count capsule and,
// when the section can collapse, a chevron (right when collapsed, down when
// not). The whole tab is one button running onToggle; without onToggle it is
// disabled and shows no chevron. Count and chevron changes spring.
class SectionTab : public HandButton
{
    Q_OBJECT
    Q_PROPERTY(qreal chevronAngle READ chevronAngle WRITE setChevronAngle)
    Q_PROPERTY(qreal countRoll READ countRoll WRITE setCountRoll)

public:
    explicit SectionTab(QWidget *parent = nullptr);
    SectionTab(const SectionStyle &style, const QString &label, int count, bool collapsed,
               std::function<void()> onToggle, QWidget *parent = nullptr);

    void setSectionStyle(const SectionStyle &style);
    const SectionStyle &sectionStyle() const { return style_; }
    void setLabel(const QString &label);
    QString label() const { return label_; }
    void setCount(int count);
    int count() const { return count_; }
    void setCollapsed(bool collapsed);
    bool collapsed() const { return collapsed_; }
    void setOnToggle(std::function<void()> onToggle);
    bool hasToggle() const { return bool(onToggle_); }

    // The colour the label is drawn in.
    QColor labelColor() const;
    qreal chevronAngle() const { return chevronAngle_; }
    void setChevronAngle(qreal angle);
    qreal countRoll() const { return countRoll_; }
    void setCountRoll(qreal roll);

    // The tab's look, shared with the lists that paint their sections.
    static QSize tabSize(const QString &label, int count, bool toggles);
    static void paint(QPainter &painter, const QRectF &rect, const SectionStyle &style, const QString &label, int count,
                      int previousCount, qreal countRoll, qreal chevronAngle, bool toggles);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SectionStyle style_;
    QString label_;
    int count_ = 0;
    int previousCount_ = 0;
    bool collapsed_ = false;
    std::function<void()> onToggle_;
    qreal chevronAngle_ = 0;
    qreal countRoll_ = 1;
};
