#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;

// The app's look for the stock controls: push buttons, combo boxes (and the
// date field, which draws as one), line edits, check boxes, radio buttons,
// scroll bars, tooltips and menus, drawn in the theme's colours and corner radii over
// Fusion, which keeps the layout metrics and everything not named here.
// Scroll bars have no arrow buttons: the slider runs the whole groove.
class ThemeStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ThemeStyle();

    // The light palette of the theme's roles, tooltips included.
    static QPalette themePalette();

    // Corner radius of buttons, fields and pickers.
    static constexpr int controlRadius = 6;
    // Height of a push button, a picker and the date field.
    static constexpr int controlHeight = 28;
    static constexpr int scrollBarExtent = 10;

    QPalette standardPalette() const override;
    void polish(QPalette &palette) override;
    void polish(QApplication *application) override;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    void drawScrollBar(const QStyleOptionComplex *option, QPainter *painter) const;
    void drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget) const;
    // A row of a menu with no checkable item and no icon: no check column.
    void drawPlainMenuItem(const QStyleOptionMenuItem *row, QPainter *painter, const QWidget *widget) const;
    static QSize plainMenuItemSize(const QStyleOptionMenuItem *item, const QSize &text);
    void drawComboBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const;
};
