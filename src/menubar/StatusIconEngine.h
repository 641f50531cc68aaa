#pragma once

#include <QHash>
#include <QIconEngine>

#include <functional>

// The tray icon's picture drawn on demand at the size the tray asks for, and
// kept: a tray shows one size, and drawing all the usual ones for each new
// count cost more than the rest of a start-up's first turn.
class StatusIconEngine : public QIconEngine
{
public:
    // draw(side): the picture at that side, in device pixels.
    explicit StatusIconEngine(std::function<QPixmap(int side)> draw);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override { return QStringLiteral("StatusIconEngine"); }

private:
    std::function<QPixmap(int side)> draw_;
    QHash<int, QPixmap> drawn_; // by side
};
