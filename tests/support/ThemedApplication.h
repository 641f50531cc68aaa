#pragma once

// For as long as it lives, the application draws in the app's own style,
// palette and fonts, as the running app does; the previous ones come back
// after.
#include "Theme.h"
#include "ThemeStyle.h"

#include <QApplication>
#include <QStyleFactory>

class ThemedApplication
{
public:
    ThemedApplication()
        : style_(QApplication::style()->name()), palette_(QApplication::palette()), font_(QApplication::font())
    {
        QApplication::setStyle(new ThemeStyle);
        QApplication::setPalette(QApplication::style()->standardPalette());
        Theme::applyToApplication();
    }

    ~ThemedApplication()
    {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

    ThemedApplication(const ThemedApplication &) = delete;
    ThemedApplication &operator=(const ThemedApplication &) = delete;

private:
    QString style_;
    QPalette palette_;
    QFont font_;
};
