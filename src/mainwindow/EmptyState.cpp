/*
 * Fills the empty list area with a centred, muted symbol, a title and a subtitle. texts picks the
 * three strings from the search state and the list view. setState applies them to the labels and
 * keeps them in shown_, so callers can compare what is on screen using Texts' equality. A new
 * instance starts in the dates view with no search.
 */
#include "EmptyState.h"

#include "Icons.h"
#include "Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Side of the symbol pixmap in pixels. It is also the symbol row's fixed height, so the column
// keeps its height whichever icon is shown.
constexpr int symbolSize = 22;

QLabel *textLabel(QWidget *parent, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

EmptyState::Texts EmptyState::texts(MainWindow::ListView view, bool searching)
{
    if (searching)
        return {QStringLiteral("magnifyingglass"), QStringLiteral("Nothing matches"), QStringLiteral("Try a different word.")};
    // Only the completed view has its own wording; every other view, dates and tags alike, falls
    // through to the default below.
    if (view == MainWindow::ListView::completed)
        return {QStringLiteral("party.popper"), QStringLiteral("Nothing finished yet"),
                QStringLiteral("Finished tasks from the last six weeks show up here.")};
    return {QStringLiteral("sparkles"), QStringLiteral("Nothing on the list"),
            QStringLiteral("Add the first thing on your mind above.")};
}

EmptyState::EmptyState(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    symbol_->setFixedHeight(symbolSize);
    title_ = textLabel(this, Theme::interFont(14, QFont::Medium), Theme::ink());
    subtitle_ = textLabel(this, Theme::interFont(12), Theme::muted());
    column->addWidget(symbol_);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    setState(MainWindow::ListView::dates, false);
}

void EmptyState::setState(MainWindow::ListView view, bool searching)
{
    shown_ = texts(view, searching);
    // Drawn at the widget's device pixel ratio so the symbol stays sharp on scaled screens.
    symbol_->setPixmap(Icons::pixmap(shown_.symbol, Theme::muted(), symbolSize, devicePixelRatioF()));
    title_->setText(shown_.title);
    subtitle_->setText(shown_.subtitle);
}
