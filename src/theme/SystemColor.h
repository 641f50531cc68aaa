#pragma once

#include <QColor>

// The desktop's standard named colours (light appearance), used beside the
// theme roles for tints such as overdue red or the today sun's orange.
namespace SystemColor {

QColor red();
QColor orange();
QColor yellow();
QColor green();
QColor blue();
QColor purple();
QColor pink();
QColor teal();
QColor indigo();
QColor gray();

// The colour at an opacity between 0 and 1.
QColor withOpacity(QColor color, double opacity);

} // namespace SystemColor
