#pragma once

// Pictures of the window's pieces, written under the build folder's gallery/
// to be looked at.
#include "Theme.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

// Renders the widget at the width (its own height) on the window background.
inline void savePicture(QWidget &widget, const QString &name, int width)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Theme::background());
    widget.setPalette(palette);
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    const QString dir = QStringLiteral(MIRVON_GALLERY_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/mainwindow-") + name + QStringLiteral(".png");
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}
