#pragma once

#include "model/SVNetwork.h"
#include "model/SVNetworkList.h"

#include <QByteArray>

#include <algorithm>

// How a tick's passes over many records are scheduled, kept apart from what
// the passes do. Long lists lie all over memory: the records are asked for a
// few places ahead of their turn and then arrive while the ones between are
// worked on.

// Asks for the first few cache lines of bytes about to be read (a beacon's
// elements are a few hundred bytes).
inline void prefetchBytes(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    for (qsizetype at = 0; at < std::min<qsizetype>(bytes.size(), 256); at += 64)
        __builtin_prefetch(p + at);
}

// step(i) for each i in [0, count), in ranges as forRecordRanges hands them
// out (in order within a range). Before step(i): ask(i + 4), to fetch what
// step will read, and reach(i + 2), for what lies beyond it and can only be
// found once it has arrived. Neither goes past the end of its range.
template <typename Ask, typename Reach, typename Step>
void forEachAhead(qsizetype count, Ask&& ask, Reach&& reach, Step&& step)
{
    constexpr qsizetype kAsk = 4, kReach = 2;
    forRecordRanges(count, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < std::min(end, begin + kAsk); ++i)
            ask(i);
        for (qsizetype i = begin; i < end; ++i) {
            if (i + kAsk < end)
                ask(i + kAsk);
            if (i + kReach < end)
                reach(i + kReach);
            step(i);
        }
    });
}

// step(i) for each record of list, each fetched ahead of its turn.
template <typename Step>
void forEachRecord(const SVNetworkList& list, Step&& step)
{
    forEachAhead(
        list.size(), [&](qsizetype i) { list[i]->prefetch(); }, [](qsizetype) {}, step);
}
