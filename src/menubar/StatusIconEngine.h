#pragma once

#include "StatusIcon.h"

#include <QHash>
#include <QIconEngine>

// The tray icon's picture drawn on demand at the size the tray asks for, and
// kept: a tray shows one size, and drawing all the usual ones for each new
// count cost more than the rest of a start-up's first turn.
class StatusIconEngine : public QIconEngine
{
public:
    StatusIconEngine(StatusIcon::Symbol symbol, std::optional<int> count);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override { return QStringLiteral("StatusIconEngine"); }

private:
    StatusIcon::Symbol symbol_;
    std::optional<int> count_;
    QHash<int, QPixmap> drawn_; // by side
};
