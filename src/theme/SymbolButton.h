#pragma once

#include "HandButton.h"

#include <QColor>

// A button drawn as one symbol centred in a fixed frame, in a tint. Its
// visibility is an opacity, so a hover button keeps its place in the layout;
// at opacity 0 it lets clicks through.
class SymbolButton : public HandButton
{
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, int symbolSize, QSize frame, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol, const QColor &tint);
    QString symbol() const { return symbol_; }
    QColor tint() const { return tint_; }
    void setVisibleOpacity(qreal opacity);
    qreal visibleOpacity() const { return opacity_; }

    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_;
    QColor tint_;
    int symbolSize_;
    QSize frame_;
    qreal opacity_ = 1;
};
