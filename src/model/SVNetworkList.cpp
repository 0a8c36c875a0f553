#include "model/SVNetworkList.h"

#include "platform/ParallelFor.h"

#include <algorithm>

void forRecordRanges(qsizetype count, const std::function<void(qsizetype, qsizetype)>& body)
{
    // Long enough that handing a range to a thread costs little beside it.
    constexpr qsizetype kRange = 256;
    if (count < kSharedPassFrom) {
        if (count > 0)
            body(0, count);
        return;
    }
    sv::parallelFor(std::size_t((count + kRange - 1) / kRange), [&](std::size_t r) {
        const qsizetype begin = qsizetype(r) * kRange;
        body(begin, std::min(count, begin + kRange));
    });
}
