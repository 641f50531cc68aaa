#pragma once

#include <QList>

class QWidget;

// Puts the Tab stops inside `root` in the order of `parts`, the order the eye
// reads them: each part's stops keep their order among themselves and come
// after those of the parts before it. Stops in no part stay where they are.
// Widgets made later join the end of Qt's chain, so a window that builds
// parts of itself on the fly runs this again before a Tab moves on.
namespace TabOrder {

void follow(QWidget *root, const QList<QWidget *> &parts);

} // namespace TabOrder
