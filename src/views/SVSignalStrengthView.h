#pragma once

#include "platform/NotificationCenter.h"
#include "views/SVGraphCanvas.h"
#include "views/SVKeptLines.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <vector>

// The graph of the listed networks' signal over time, and the base of the
// detail chart: a time axis ending at the reference time, one line per
// record, a legend of names at the lines' ends, a title and a hover bubble.
// The lines are kept as an image from tick to tick (see SVKeptLines.h).
class SVSignalStrengthView : public SVGraphCanvas {
    Q_OBJECT
public:
    explicit SVSignalStrengthView(QWidget* parent = nullptr);
    ~SVSignalStrengthView() override;

    QDateTime referenceTime() const { return m_referenceTime; }
    void setReferenceTime(const QDateTime& time);
    qint64 timescale() const { return m_timescale; }
    void setTimescale(qint64 seconds);
    qint64 minTimescale() const { return m_minTimescale; }
    qint64 maxTimescale() const { return m_maxTimescale; }

    // A new span from a pinch or the View menu (+0.2 longer, -0.2 shorter),
    // kept within the bounds; redraws.
    virtual void magnifyWithMagnification(double m);

    // The sample under the pointer, and the record it belongs to.
    std::optional<SVDataPoint> hoverDataPoint() const { return m_moDataPoint; }
    std::shared_ptr<SVNetwork> hoverNetwork() const { return m_moNetwork.lock(); }
    bool isAltKeyDown() const { return m_moDataPointAlternate; }

    QRectF rectForChart(const QRectF& R) const override;

protected:
    bool event(QEvent* event) override;

    void drawCached(QPainter& p, const QRectF& R) override;
    // Background, chart grid and level marks of this graph.
    void drawStaticParts(QPainter& p, const QRectF& R);
    // Title and bubble.
    void drawOverlay(QPainter& p, const QRectF& R) override;
    // Picks the hover point at p (y-up view coordinates) among the values
    // hoverValue() names: the ones drawn.
    void pointerMoved(QPointF p) override;
    virtual sv::graph::Value hoverValue() const { return sv::graph::Value::Signal; }
    void pointerLeft() override;
    void networksWillChange(const NetworkList& list) override;

    QPointF makePoint(const QRectF& G, const SVDataPoint& d, sv::graph::Value value) const;
    void drawXAxisMarks(QPainter& p, const QRectF& G, double x0, double y0, double fontSize);
    void drawBubble(QPainter& p, const QRectF& G, const QString& text, const QString& mark, double x, double y,
                    const QColor& color);
    // Strokes one record's line over chart G (and fills its area when fill is
    // valid). With hairlines, solid lines and areas under opaque lines go
    // there, blended later.
    void drawLine(QPainter& p, const QRectF& G, const SVNetwork& n, sv::graph::Value value, const QPen& pen,
                  const QColor& fill, sv::raster::LineBatch* hairlines = nullptr);
    // Takes the segments: their points go into hairlines as they are.
    // A dashed pen's dashes stay where they are in time: dashAnchorX is the
    // x of time 0 on the segments' axis.
    void drawSegments(QPainter& p, const QRectF& G, std::vector<sv::graph::LineSegment> segments,
                      const QPen& pen, const QColor& fill, sv::raster::LineBatch* hairlines, double dashAnchorX);
    // What a line over chart G needs to know of the view, and a record's
    // line from it (safe on any thread).
    sv::graph::LineInput lineInput(const QRectF& G, sv::graph::Value value) const;
    static std::vector<sv::graph::LineSegment> segmentsFor(const SVNetwork& n, const sv::graph::LineInput& in);
    static double dashAnchor(const sv::graph::LineInput& in);
    // The reference time at the nearest whole device pixel of chart G's
    // time axis, where every line is drawn (*column: in those pixels).
    double pixelReference(const QRectF& G, qint64* column = nullptr) const;
    double referenceSeconds() const;

    QDateTime m_referenceTime;
    std::atomic<qint64> m_timescale{300};
    qint64 m_maxTimescale = 3600;
    qint64 m_minTimescale = 300;
    std::optional<SVDataPoint> m_moDataPoint;
    std::weak_ptr<SVNetwork> m_moNetwork;
    QColor m_moDataPointColor;
    bool m_moDataPointActivated = false;
    bool m_moDataPointAlternate = false;

private:
    // What the graph reads of a record for one drawing.
    struct Look {
        sv::graph::LineMark mark;
        QColor color;
        std::optional<double> lastY; // its newest sample's height
        QString deviceName;          // the legend's second line, when shown
    };
    void drawLegend(QPainter& p, const QRectF& G, const QRectF& clip, const std::vector<Look>& looks, double f,
                    double e);
    // The lines, kept in m_lines from tick to tick, laid over p.
    void drawLines(QPainter& p, const QRectF& G, const QRectF& clip, const std::vector<Look>& looks);

    std::vector<sv::NotificationCenter::Observation> m_observations;
    QImage m_lines;
    sv::graph::KeptLines m_keptLines;
    // The note beside the title when it was cut: its whole text, and where
    // it stands (screen coordinates).
    struct ElidedNote {
        QString text;
        QRectF rect;
    } m_elidedNote;
};
