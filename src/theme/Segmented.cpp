#include "Segmented.h"

#include "HandButton.h"
#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
        // Read as a checkable button named by its label. As in a group of
        // radio buttons, Tab reaches the chosen segment only (see
        // Segmented::updateTabStop) and the arrows along the row move the
        // choice. The owner keeps the segments exclusive, so Qt's own
        // exclusive-button keys stay out: they pick a neighbour by its
        // position on screen, and at fractional scales Up or Down could
        // then change the choice.
        setText(option.label);
        setCheckable(true);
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
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool reverse = owner_->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        if (event->key() == Qt::Key_Right)
            step = reverse ? -1 : 1;
        else if (event->key() == Qt::Key_Left)
            step = reverse ? 1 : -1;
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            // Across the row: not the segments' key, the page's.
            event->ignore();
            return;
        }
        if (step == 0 || event->modifiers() & ~Qt::KeypadModifier) {
            HandButton::keyPressEvent(event);
            return;
        }
        if (HandButton *next = owner_->segment(owner_->indexOf(this) + step))
            next->click();
    }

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
    updateTabStop();
}

void Segmented::setSelection(const QVariant &key)
{
    selection_ = key;
    for (int i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(options_[i].key == key);
        segments_[i]->update();
    }
    updateTabStop();
    Q_EMIT selectionChanged(selection_);
}

void Segmented::updateTabStop()
{
    HandButton *stop = segments_.value(std::max(selectedIndex(), 0));
    if (!stop)
        return;
    const bool focused = isAncestorOf(QApplication::focusWidget());
    // The group's place in the window's Tab order is where its last stop
    // is (the window may have moved that one alone): the others join it
    // there, so whichever is chosen next is reached at the same place.
    // Qt moves only focusable widgets in the chain.
    HandButton *anchor = stop;
    for (HandButton *segment : std::as_const(segments_))
        if (segment->focusPolicy() & Qt::TabFocus) {
            anchor = segment;
            break;
        }
    for (HandButton *segment : std::as_const(segments_))
        segment->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = anchor;
    for (HandButton *segment : std::as_const(segments_))
        if (segment != anchor) {
            QWidget::setTabOrder(previous, segment);
            previous = segment;
        }
    if (focused)
        stop->setFocus(Qt::TabFocusReason);
    for (HandButton *segment : std::as_const(segments_))
        segment->setFocusPolicy(segment == stop ? Qt::TabFocus : Qt::NoFocus);
}

int Segmented::indexOf(const HandButton *segment) const
{
    for (int i = 0; i < segments_.size(); ++i)
        if (segments_[i] == segment)
            return i;
    return -1;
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
