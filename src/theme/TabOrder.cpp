#include "TabOrder.h"

#include <QWidget>

namespace TabOrder {

void follow(QWidget *root, const QList<QWidget *> &parts)
{
    QList<QList<QWidget *>> stops(parts.size());
    // The chain as it is, each Tab stop put with the part that holds it.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !root->isAncestorOf(w))
            continue;
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i] && (parts[i] == w || parts[i]->isAncestorOf(w))) {
                stops[i].append(w);
                break;
            }
    }
    QWidget *previous = nullptr;
    for (const QList<QWidget *> &part : std::as_const(stops))
        for (QWidget *w : part) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

} // namespace TabOrder
