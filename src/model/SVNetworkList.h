#pragma once

#include <QList>

#include <functional>
#include <memory>

class SVNetwork;

// A list of records, as the controller, the filter, the merge, documents and
// views hand them on. Records are shared; a list never copies one.
using SVNetworkList = QList<std::shared_ptr<SVNetwork>>;

// A pass over a list's records, body(begin, end) a range of them at a time.
// Long lists lie all over memory, and one thread spends most of a pass
// waiting for their records to arrive: from kSharedPassFrom records on, the
// ranges are shared among the pool's threads, and body touches only what
// belongs to its own range. Shorter lists stay in the cache and are passed
// over on the calling thread alone, in one range.
inline constexpr qsizetype kSharedPassFrom = 2048;
void forRecordRanges(qsizetype count, const std::function<void(qsizetype, qsizetype)>& body);
