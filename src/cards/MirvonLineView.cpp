/*
 * Shows the first line of the current stand-up draft as rich text in a label, on a tinted rounded
 * strip. The label caches its height for each width and clears the cache when its text, font,
 * style or contents margins change. The view redraws whenever the store signals a new stand-up.
 * Each redraw rebuilds the markup, refreshes the layouts above it, and then shows or hides the
 * view through Presence.
 */
#include "MirvonLineView.h"

#include "CardText.h"
#include "DraftStore.h"
#include "Icons.h"
#include "LayoutChain.h"
#include "Painting.h"
#include "Presence.h"
#include "SystemColor.h"
#include "Theme.h"
#include "WebLink.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace {
// outside insets the painted strip from the widget's sides, and inside pads the content within the
// strip, so the row's side margins are their sum: 24.
constexpr int outside = 14;
constexpr int inside = 10;
constexpr int iconSize = 14;

// A rich-text label that keeps the heights it gave: QLabel lays its whole
// document out again for every height a layout asks of it, and the
// popover's layouts ask the same few widths many times over on each show.
// Its size hints are its height at its width: QLabel's own try several
// widths for a label on its own, each a layout of the whole document, and
// the hosts' layouts go by heightForWidth anyway.
class LineLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Once a layout has resized it, it reports its current width. The height always comes from the
    // cached heightForWidth.
    QSize sizeHint() const override
    {
        // Before a layout has placed it, a short sentence's width.
        const int width = testAttribute(Qt::WA_Resized) ? this->width() : fontMetrics().averageCharWidth() * 40;
        return {width, heightForWidth(width)};
    }
    // Four average characters wide and one line high, plus margins, so a layout may squeeze it far
    // below its hint.
    QSize minimumSizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return {fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right(),
                fontMetrics().height() + margins.top() + margins.bottom()};
    }

    int heightForWidth(int width) const override
    {
        // The cache is keyed on width alone, so it is emptied whenever the text differs from the
        // text the heights were measured for.
        if (text() != heightsText_) {
            heights_.clear();
            heightsText_ = text();
        }
        // A width asked before is answered from the cache. For example, asking 300 twice lays the
        // document out only the first time.
        if (const auto known = heights_.constFind(width); known != heights_.cend())
            return *known;
        const int height = QLabel::heightForWidth(width);
        heights_.insert(width, height);
        return height;
    }

protected:
    // Font, style and contents-margin changes alter every height, so the cache is dropped before
    // QLabel handles the change.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ContentsRectChange)
            heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    // Mutable because the heights are filled in from the const heightForWidth.
    mutable QHash<int, int> heights_;
    mutable QString heightsText_;
};
} // namespace

MirvonLineView::MirvonLineView(DraftStore *drafts, QWidget *parent)
    : QWidget(parent), drafts_(drafts), text_(new LineLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(outside + inside, inside, outside + inside, inside);
    row->setSpacing(8);
    auto *sparkles = new QLabel(this);
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), SystemColor::purple(), iconSize, devicePixelRatioF()));
    // One pixel taller than the icon and bottom-aligned, so the icon sits a pixel lower. This
    // lines it up with the first line of text, since the row aligns it to the top.
    sparkles->setFixedSize(iconSize, iconSize + 1);
    sparkles->setAlignment(Qt::AlignBottom);
    row->addWidget(sparkles, 0, Qt::AlignTop);

    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setFont(CardText::font(12));
    // QLabel does not open links itself. linkActivated hands them to WebLink, which opens only
    // http and https.
    text_->setOpenExternalLinks(false);
    text_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, Theme::ink());
    palette.setColor(QPalette::Link, Theme::accent());
    text_->setPalette(palette);
    // A Minimum vertical policy with height-for-width lets the label take as many lines as its
    // width needs, and never fewer.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    text_->setSizePolicy(policy);
    connect(text_, &QLabel::linkActivated, this, [](const QString &link) { WebLink::open(QUrl(link)); });
    row->addWidget(text_, 1);

    // Follows later changes of the draft, then shows the current one at once.
    connect(drafts_, &DraftStore::standupChanged, this, [this] { showDraft(drafts_->standup()); });
    showDraft(drafts_->standup());
}

QString MirvonLineView::markup(const MirvonLine::Line &line)
{
    // pre-wrap keeps runs of spaces and line breaks from the draft as written.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const MirvonLine::Run &run : line.runs) {
        // Escaping comes before any tag is added, so markup in the draft's text shows as literal
        // characters. Tags then wrap the text from innermost to outermost. For example, a bold
        // code run reading a<b becomes <b><code>a&lt;b</code></b>.
        QString piece = run.text.toHtmlEscaped();
        if (run.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.strikethrough)
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        if (run.italic)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.bold)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        // A run whose link WebLink would not open keeps its styling but gets no anchor. The href
        // is escaped as well, so a quote in the URL cannot end the attribute.
        if (run.link && WebLink::isOpenable(*run.link)) {
            const QString href = run.link->toString(QUrl::FullyEncoded).toHtmlEscaped();
            piece = QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + piece + QStringLiteral("</a>");
        }
        html += piece;
    }
    return html + QStringLiteral("</span>");
}

void MirvonLineView::showDraft(const std::optional<MirvonDraft> &draft)
{
    // Having no draft gives an empty Line, so the emptiness check below covers both cases.
    const MirvonLine::Line line = draft ? MirvonLine::firstLine(draft->markdown) : MirvonLine::Line{};
    // A line of only whitespace counts as absent, just like a missing draft.
    present_ = draft && !line.plainText().trimmed().isEmpty();
    text_->setText(present_ ? markup(line) : QString());
    // The accessible name is the plain text, without the markup.
    text_->setAccessibleName(present_ ? line.plainText() : QString());
    // Layouts are refreshed before the presence changes, so a host that measures straight away
    // sees the new height.
    LayoutChain::refresh(text_);
    Presence::apply(this, present_);
}

bool MirvonLineView::event(QEvent *event)
{
    // Qt leaves a widget hidden after its parent changes, so presence is applied again to show it
    // under the new host when there is a line.
    if (event->type() == QEvent::ParentChange)
        Presence::apply(this, present_);
    return QWidget::event(event);
}

void MirvonLineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColor::withOpacity(SystemColor::purple(), 0.08));
    // The strip is inset by outside on both sides at full height, painted in purple at 8 %
    // opacity.
    p.drawPath(Painting::roundedRect(QRectF(rect()).adjusted(outside, 0, -outside, 0), Theme::radius));
}
