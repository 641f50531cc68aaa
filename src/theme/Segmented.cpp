#include "Segmented.h"

#include "HandButton.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

struct Metrics
{
    int icon, text, padX, padY;
};

Metrics metrics(bool large) { return large ? Metrics{11, 13, 12, 6} : Metrics{10, 12, 10, 4}; }

class Segment : public HandButton
{
public:
    Segment(const Segmented::Option &option, bool large, Segmented *owner)
        : HandButton(owner), option_(option), metrics_(metrics(large)), owner_(owner)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Read as a checkable button named by its label; Tab reaches the
        // control and the arrow keys move the choice among its segments,
        // as in a group of radio buttons.
        setText(option.label);
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
    }

    QFont font() const { return Theme::interFont(metrics_.text, QFont::Medium); }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int width = fm.horizontalAdvance(option_.label);
        if (option_.icon)
            width += metrics_.icon + 5;
        // One pixel under the segment for its shadow.
        return {width + 2 * metrics_.padX, fm.height() + 2 * metrics_.padY + 1};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(contentOpacity());
        const bool selected = owner_->selection() == option_.key;
        const QRectF pill = QRectF(rect()).adjusted(0, 0, 0, -1);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, qRound(0.06 * 255)));
            p.drawPath(Painting::roundedRect(pill.translated(0, 1), 6));
            p.setBrush(Theme::surface());
            p.drawPath(Painting::roundedRect(pill, 6));
        }
        if (hasFocus()) {
            p.setPen(QPen(Theme::accent(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Painting::roundedRect(pill.adjusted(1, 1, -1, -1), 5));
        }
        // The muted role reads under 4.5:1 on the track: a shade darker there.
        const QColor color = selected ? Theme::ink() : Theme::readableOn(Theme::muted(), Theme::mutedBackground());
        const QFontMetrics fm(font());
        qreal x = metrics_.padX;
        const qreal midY = pill.center().y();
        if (option_.icon) {
            p.save();
            p.setOpacity(p.opacity() * 0.7);
            Icons::paint(p, *option_.icon, color, QRectF(x, midY - metrics_.icon / 2.0, metrics_.icon, metrics_.icon));
            p.restore();
            x += metrics_.icon + 5;
        }
        p.setFont(font());
        p.setPen(color);
        p.drawText(QRectF(x, pill.top(), fm.horizontalAdvance(option_.label) + 1, pill.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, option_.label);
    }

private:
    Segmented::Option option_;
    Metrics metrics_;
    Segmented *owner_;
};

} // namespace

Segmented::Segmented(const QList<Option> &options, bool large, QWidget *parent)
    : QWidget(parent), options_(options), large_(large)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const Option &option : options_) {
        auto *segment = new Segment(option, large, this);
        connect(segment, &QAbstractButton::clicked, this, [this, key = option.key] { setSelection(key); });
        row->addWidget(segment, 0, Qt::AlignVCenter);
        segments_.append(segment);
    }
}

void Segmented::setSelection(const QVariant &key)
{
    selection_ = key;
    for (int i = 0; i < segments_.size(); ++i) {
        HandButton *segment = segments_[i];
        // An exclusive button cannot be unchecked while it is the checked one.
        segment->setAutoExclusive(false);
        segment->setChecked(options_[i].key == key);
        segment->setAutoExclusive(true);
        segment->update();
    }
    Q_EMIT selectionChanged(selection_);
}

int Segmented::selectedIndex() const
{
    for (int i = 0; i < options_.size(); ++i)
        if (options_[i].key == selection_)
            return i;
    return -1;
}

void Segmented::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::mutedBackground());
    p.drawPath(Painting::roundedRect(rect(), 8));
}
