/*
 * Picks the selected positions that can shift one place, scanning from the end they move towards
 * so that each decision can build on the one just made for its neighbour.
 */
#include "canvas/ObjectStacking.h"

namespace VRL_ObjectStacking {

QList<qsizetype> candidatesForward(const QList<bool>& selected)
{
    QList<qsizetype> result;
    const qsizetype n = selected.size();
    if (n < 2 || !selected.contains(true))
        return result;
    bool aboveIsCandidate = false;
    for (qsizetype i = n - 2; i >= 0; --i) {
        // With {true, false, true, true} the answer is {0}: 3 is at the top, which blocks 2 as
        // well.
        const bool candidate = selected[i] && (!selected[i + 1] || aboveIsCandidate);
        if (candidate)
            result.append(i);
        aboveIsCandidate = candidate;
    }
    return result;
}

QList<qsizetype> candidatesBackward(const QList<bool>& selected)
{
    QList<qsizetype> result;
    const qsizetype n = selected.size();
    if (n < 2 || !selected.contains(true))
        return result;
    bool belowIsCandidate = false;
    for (qsizetype i = 1; i < n; ++i) {
        const bool candidate = selected[i] && (!selected[i - 1] || belowIsCandidate);
        if (candidate)
            result.append(i);
        belowIsCandidate = candidate;
    }
    return result;
}

} // namespace VRL_ObjectStacking
