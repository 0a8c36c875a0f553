#pragma once

// The signal graph keeps its lines as an image from tick to tick: between
// two ticks each line gains a sample at the right edge and the time axis
// moves left. The kept image moves with it by whole pixels and only the
// strip that came in is drawn again; anything else that changes what the
// lines show draws them all again. Decided here, in one place.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>

#include <cstddef>
#include <vector>

namespace sv::graph {

// What a record's line looked like when the lines were drawn.
struct LineMark {
    const void* record = nullptr; // identity only
    QRgb color = 0;
    bool hidden = true;
    bool highlighted = false; // by the user
    bool emphasized = false;  // highlighted, or its group is
    bool associated = false;
    bool adHoc = false;
    std::size_t count = 0; // samples
    double first = 0;      // oldest sample, seconds since the reference date
    double last = 0;       // newest sample
    bool looksAlike(const LineMark& o) const
    {
        return color == o.color && hidden == o.hidden && highlighted == o.highlighted && emphasized == o.emphasized
               && associated == o.associated && adHoc == o.adHoc;
    }
};

// Everything of the view a line's pixels hang on besides its record.
struct LinesKey {
    QRectF G;
    QSize pixels;
    double dpr = 1;
    int units = 0;
    double topMargin = 0;
    qint64 timescale = 0;
    bool emphasis = false;
    double sx = 0; // the associated record's width follows it
    bool operator==(const LinesKey&) const = default;
};

// The lines as last drawn.
struct KeptLines {
    bool valid = false;
    LinesKey key;
    qint64 column = 0;     // the reference time in device pixels of the time axis
    double reference = 0;  // that time, seconds since the reference date
    std::vector<LineMark> marks;
};

struct LinesPlan {
    bool whole = true;    // draw every line again
    qint64 shift = 0;     // device pixels the kept lines move left
    double stripLeft = 0; // chart x from which the lines are drawn again
};

// What to draw of the lines at the time axis position column (device
// pixels; reference the time it stands for) with the records as marks say,
// given what was kept. Every line is drawn again when the view's key
// changed, the axis moved back or a whole chart's width, a record left or
// changed its look, its samples were replaced or lost within sight, or a
// record came with samples older than the kept drawing. Otherwise only the
// strip that came in, reaching back over every line's last kept sample.
// halfWidth: half the widest line, in points.
LinesPlan planLines(const KeptLines& kept, const LinesKey& key, qint64 column, double reference,
                    const std::vector<LineMark>& marks, double halfWidth);

// Moves the pixels of box in image left by shift, leaving the columns from
// clearFrom (image columns) to box's right transparent.
void shiftLeft(QImage& image, const QRect& box, int shift, int clearFrom);

} // namespace sv::graph
