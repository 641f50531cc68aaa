#pragma once

// Pictures of the window's pieces, rendered offscreen and checked for what a
// member would see: nothing cut off by its parent, text that stands out from
// what is behind it, the colours a state should have.
#include "PictureChecks.h"
#include "Theme.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>


// Every shown child lies inside its parent (scrolled content aside).
inline void expectNothingCutOff(const QWidget &widget, const QString &name)
{
    for (const QWidget *child : widget.findChildren<QWidget *>()) {
        const QWidget *parent = child->parentWidget();
        if (!child->isVisibleTo(&widget) || child->isWindow() || !parent)
            continue;
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            area && area->viewport() == parent)
            continue;
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << name.toStdString() << ": " << child->metaObject()->className() << " "
            << child->objectName().toStdString() << " leaves its " << parent->metaObject()->className();
    }
}

// Renders the widget at the width (its own height) on the window background
// and checks that nothing in it is cut off.
inline QImage picture(QWidget &widget, const QString &name, int width)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Theme::background());
    widget.setPalette(palette);
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    expectNothingCutOff(widget, name);
    return image;
}

// A label's text in the picture stands out from its background (4.5:1).
inline void expectReadable(const QImage &image, const QWidget &root, const QWidget &text, const QColor &background,
                           const char *what)
{
    const QRect rect(text.mapTo(&root, QPoint(0, 0)) * image.devicePixelRatio(), text.size() * image.devicePixelRatio());
    EXPECT_GE(PictureChecks::contrast(PictureChecks::inkIn(image, rect, background), background), 4.5) << what;
}
