// Which selected objects of a page's stack can move up or down one place.
// The stack lists the page's drawing objects and then its annotations,
// bottom first. A run of selected objects that touches the top (bottom)
// stays; a run with room moves as a block.
#pragma once

#include <QList>

namespace VRL_ObjectStacking {

// Positions of the candidates for moving up, the highest first; empty for
// fewer than two objects or none selected.
QList<qsizetype> candidatesForward(const QList<bool>& selected);
// Positions of the candidates for moving down, the lowest first.
QList<qsizetype> candidatesBackward(const QList<bool>& selected);

// The order after moving each listed object one place up (down) in `order`
// (objects not in the list stay), and the objects that moved, last moved
// first, which the opposite move takes back. Objects are compared by value.
template <class T> struct Move
{
    QList<T> order;
    QList<T> moved;
};
template <class T> Move<T> moveByOne(QList<T> order, const QList<T>& batch, bool up)
{
    Move<T> result;
    for (const T& object : batch) {
        const qsizetype i = order.indexOf(object);
        if (i < 0 || (up && i == order.size() - 1) || (!up && i == 0))
            continue;
        result.moved.prepend(object);
        order.move(i, up ? i + 1 : i - 1);
    }
    result.order = order;
    return result;
}

} // namespace VRL_ObjectStacking
