#pragma once

#include "views/SVGraphCanvas.h"

#include <optional>
#include <span>

// The channel graph: a pane per band whose axis is a row of channel slots;
// every record is a shape over its channel width up to its latest level.
// Reads "HideDFSChannels", "HideChannelGraphs" and "ShowNetworkLabel" at
// every drawing pass.
class SVSpectrumView : public SVGraphCanvas {
    Q_OBJECT
public:
    explicit SVSpectrumView(QWidget* parent = nullptr);

    QRectF rectForChart(const QRectF& R) const override;

    // What the last pass decided.
    bool skipDFS() const { return m_skipDFS; }
    sv::graph::SpectrumPanes lastPanes() const { return m_panes; }

protected:
    void drawCached(QPainter& p, const QRectF& R) override;

private:
    // A record's shape in pane P, worked out apart from the drawing (on any
    // thread); none when the record is not drawn there.
    struct PlacedShape {
        sv::graph::ShapeExtent extent;
        double level = 0;
        sv::graph::Shape shape;
        QList<QPolygonF> outline; // the outline's parts as polygons
        // What drawing the record reads of it, read here on the free
        // threads: the drawing itself goes in order on one.
        bool userHighlighted = false;
        bool groupHighlighted = false;  // its group is
        bool memberHighlighted = false; // its group or a record of it is
        bool associated = false, adHoc = false, noSignal = false;
        QColor color;
        QString name, device, note; // the label's lines, empty when not shown
    };
    std::optional<PlacedShape> placeShape(const QRectF& P, const SVNetwork& n, const std::vector<int>& table,
                                          const sv::graph::Scale& sc) const;
    // A pane's channel axis, band line and names; then its records, each
    // with its shape placed in the pane (the same order).
    void drawPaneAxis(QPainter& p, const std::vector<int>& table, const QRectF& P);
    void drawPaneNetworks(QPainter& p, const QRectF& P, const NetworkList& ordered,
                          std::span<const std::optional<PlacedShape>> placed);
    // The fonts of one paint's labels, made once per paint, and the scale
    // (of the window's height) they and the labels' spacing follow.
    struct LabelFonts {
        double scale = 1;
        QFont name[2], device[2], note, caption; // [plain, bold]
    };
    // A record's label: its lines where they want to stand, the box of a
    // highlighted record, what they cover, and how far they were moved.
    struct Label {
        struct Line {
            QString text;
            QFont font;
            QPointF at;  // centre, as centerText takes it
            QRectF rect; // the glyphs' box
        };
        std::vector<Line> lines; // name, device name, note (when shown)
        QRectF box;
        QRectF block;
        QPointF shift;
    };
    Label labelFor(const QRectF& P, const PlacedShape& placed, const LabelFonts& fonts) const;
    // Plain shapes go into shapes; anything else flushes it first. No
    // label: none drawn.
    void drawNetwork(QPainter& p, const QRectF& P, const SVNetwork& n, const PlacedShape& placed,
                     const LabelFonts& fonts, const std::optional<Label>& label, sv::raster::LineBatch& shapes);

    bool m_skipDFS = false;
    bool m_hideChannelGraphs = false;
    bool m_showNetworkLabel = false;
    bool m_has2Dot4GHzNetworks = false;
    bool m_has5GHzNetworks = false;
    sv::graph::SpectrumPanes m_panes;
};
