/*
 * Lays out the search box as one row: a fixed-size icon, a frameless line edit that takes all
 * spare width, and a clear button shown only while there is text. Every edit, typed, set or
 * cleared, is passed on as the widget's own textChanged. The widget paints its own rounded,
 * bordered background behind the transparent field.
 */
#include "SearchField.h"

#include "Icons.h"
#include "Painting.h"
#include "SymbolButton.h"
#include "Theme.h"
#include "UIState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr int symbolSize = 11;
constexpr qreal cornerRadius = 6;
} // namespace

SearchField::SearchField(UIState *ui, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);

    glass_ = new QLabel(this);
    glass_->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), Theme::muted(), symbolSize, devicePixelRatioF()));
    glass_->setFixedSize(symbolSize, symbolSize);
    row->addWidget(glass_);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QString::fromUtf8(placeholder));
    field_->setFont(Theme::interFont(12));
    field_->setAccessibleName(QStringLiteral("Search tasks"));
    QPalette palette = field_->palette();
    // The base is transparent so the rounded surface painted in paintEvent shows through the
    // field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink());
    palette.setColor(QPalette::PlaceholderText, Theme::muted());
    field_->setPalette(palette);
    field_->setTextMargins(0, 0, 0, 0);
    row->addWidget(field_, 1);

    clear_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), symbolSize, QSize(symbolSize + 2, symbolSize + 2), this);
    clear_->setSymbol(QStringLiteral("xmark.circle.fill"), Theme::muted());
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setToolTip(QStringLiteral("Clear search"));
    clear_->hide();
    row->addWidget(clear_);

    // The clear button's visibility follows every change, including those from setText and from
    // clearing, before the text is passed on.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) {
        clear_->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    // The button never takes the focus, so clearing leaves it where it was.
    connect(clear_, &SymbolButton::clicked, this, [this] { field_->clear(); });
    connect(ui, &UIState::focusRequestChanged, this, [this](const UIState::FocusRequest &request) {
        if (request.target == UIState::Target::search && isVisible())
            field_->setFocus(Qt::ShortcutFocusReason);
    });
}

QString SearchField::text() const
{
    return field_->text();
}

void SearchField::setText(const QString &text)
{
    // Setting even the same text moves the cursor to the end and clears the undo history, so an
    // echo of the current text is skipped.
    if (text != field_->text())
        field_->setText(text);
}

QSize SearchField::sizeHint() const
{
    // Asks for a width of 220 at the layout's natural height; the surrounding layout may still
    // stretch or shrink it.
    return {220, QWidget::sizeHint().height()};
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The whole rect is filled with the surface colour and stroked with the border colour, rounded
    // at all four corners with the 6-pixel radius.
    Painting::fillAndStroke(p, rect(), cornerRadius, Painting::all, Theme::surface(), Theme::border());
}
