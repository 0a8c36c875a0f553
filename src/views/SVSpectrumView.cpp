/*
 * Draws the channel graph. Each pass re-reads three settings, decides which band panes show and
 * whether DFS slots stay, and orders the records so the highlighted ones are drawn last.
 * placeShape works out every record's shape in every pane on helper threads, while drawStatic lays
 * down the background, grid, divider and pane axes under a key built from the settings that shape
 * them. Once the helpers finish, drawPaneNetworks places labels with labelFor and placeLabels and
 * draws each record with drawNetwork. Plain shapes go into a LineBatch, which is flushed before
 * anything the painter draws itself. m_panes and m_skipDFS keep what the last pass decided.
 */
#include "views/SVSpectrumView.h"
#include "model/SVDefaultsKeys.h"

#include "model/SVNetworkCollection.h"
#include "platform/NSStringAdditions.h"
#include "platform/ParallelFor.h"
#include "platform/UserDefaults.h"
#include "raster/LineBatch.h"
#include "views/SVPlainText.h"
#include "views/SVThemeHelper.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

using namespace sv::graph;

namespace {

// True when the record's collection is user-highlighted; with includeMembers, also when any
// non-null record of that collection is. A record with no collection never counts.
bool groupHighlighted(const SVNetwork& n, bool includeMembers)
{
    const auto group = n.parentCollection();
    if (!group)
        return false;
    if (group->isUserHighlighted())
        return true;
    if (includeMembers)
        for (const auto& m : group->collection())
            if (m && m->userHighlighted())
                return true;
    return false;
}

} // namespace

// The DFS setting read here only seeds m_skipDFS until the first pass. drawCached reads it again
// every time, then may override it.
SVSpectrumView::SVSpectrumView(QWidget* parent) : SVGraphCanvas(parent)
{
    m_skipDFS = sv::UserDefaults::standardUserDefaults().boolForKey(SVDefaultsKey::HideDFSChannels);
    setDisplayAnnotations(true);
    setDisplayDeviceName(true);
    m_drawLeftYLabels = true;
    m_drawRightYLabels = true;
    m_topMargin = 30;
}

QRectF SVSpectrumView::rectForChart(const QRectF& R) const
{
    return spectrumChartRect(R);
}

void SVSpectrumView::drawCached(QPainter& p, const QRectF& R)
{
    const QRectF G = rectForChart(R);
    // Cleared first so that a chart with no room leaves lastPanes() showing no panes.
    m_panes = {};
    if (G.width() <= 0 || G.height() <= 0) {
        p.fillRect(R, SVThemeHelper::backgroundColorForChartView());
        return;
    }

    const auto& defaults = sv::UserDefaults::standardUserDefaults();
    // Re-read on every pass, so a changed setting takes effect on the next repaint without any
    // signal.
    m_skipDFS = defaults.boolForKey(SVDefaultsKey::HideDFSChannels);
    m_hideChannelGraphs = defaults.boolForKey(SVDefaultsKey::HideChannelGraphs);
    m_showNetworkLabel = defaults.boolForKey(SVDefaultsKey::ShowNetworkLabel);
    m_has2Dot4GHzNetworks = m_has5GHzNetworks = false;
    bool dfsInUse = false;
    // Finds which bands have records and whether any record sits on, or spreads into, a DFS
    // channel. The DFS check runs only while DFS slots are being hidden.
    for (const auto& n : std::as_const(m_networks)) {
        if (n->is2Dot4GHz())
            m_has2Dot4GHzNetworks = true;
        else if (n->is5GHz())
            m_has5GHzNetworks = true;
        // A wide channel whose block reaches into 52-144 uses DFS channels too.
        if (m_skipDFS && (isDFSChannel(n->channel()) || reachesIntoDFS(n->channelCenter(), n->channelWidth())))
            dfsInUse = true;
        // Nothing more can change once both bands are seen and either a DFS user has been found or
        // DFS is not being hidden.
        if (m_has2Dot4GHzNetworks && m_has5GHzNetworks && (dfsInUse || !m_skipDFS))
            break;
    }
    // A record that uses DFS keeps the DFS slots on the axis even when the setting hides them, so
    // its shape still has a place.
    if (dfsInUse)
        m_skipDFS = false;
    // Both panes show unless the setting hides channel graphs; only then does a band without
    // records lose its pane.
    if (!m_hideChannelGraphs)
        m_has2Dot4GHzNetworks = m_has5GHzNetworks = true;
    m_panes = spectrumPanes(G, m_has2Dot4GHzNetworks, m_has5GHzNetworks, m_hideChannelGraphs, m_skipDFS);

    // Highlighted records last, on top, in list order.
    NetworkList ordered;
    // Highlighted records are prepended, the rest appended. Example: A(highlighted), B,
    // C(highlighted), D gives C, A, B, D. Drawn from the back, that is D, B, A, C, so the
    // highlighted ones end on top in list order.
    for (const auto& n : std::as_const(m_networks)) {
        if (highlightedOrGroup(*n))
            ordered.prepend(n);
        else
            ordered.append(n);
    }
    // Each entry pairs the pane's slot table with its rectangle. The 5 GHz pane takes the table
    // without DFS slots when they are hidden.
    std::vector<std::pair<const std::vector<int>*, QRectF>> panes;
    if (m_panes.pane24)
        panes.emplace_back(&slotTable2Dot4GHz(), *m_panes.pane24);
    if (m_panes.pane5)
        panes.emplace_back(m_skipDFS ? &slotTable5GHzNoDFS() : &slotTable5GHz(), *m_panes.pane5);
    // The shapes' geometry stands alone record by record: worked out for
    // both panes on the free threads while this one lays the static parts
    // down, then drawn in order.
    const Scale sc = scale();
    const std::size_t count = std::size_t(ordered.size());
    // One entry per pane and record, pane-major: index k is pane k / count, record k % count.
    // Example: with 3 records, k = 4 is pane 1, record 1.
    std::vector<std::optional<PlacedShape>> placed(panes.size() * count);
    // The lambda captures panes, ordered, placed and sc by reference, so placing.wait() must run
    // before any of them is changed or leaves scope.
    sv::ParallelFor placing(placed.size(), [&](std::size_t k) {
        const auto& [table, P] = panes[k / count];
        placed[k] = placeShape(P, *ordered[qsizetype(k % count)], *table, sc);
    }, sv::helpersFor(placed.size()));

    // Background, grid, divider and the channel axes change only with the
    // size, the settings and which panes show: drawn once, then copied in.
    const QString key = QStringLiteral("spectrum %1 %2 %3 %4 %5 %6")
                            .arg(m_units)
                            .arg(m_topMargin)
                            .arg(m_skipDFS)
                            .arg(m_hideChannelGraphs)
                            .arg(m_has2Dot4GHzNetworks)
                            .arg(m_has5GHzNetworks);
    // Runs on this thread while the helpers place shapes. It must not touch placed.
    drawStatic(p, R, key, [&](QPainter& sp) {
        sp.fillRect(R, SVThemeHelper::backgroundColorForChartView());
        drawChart(sp, G, m_units == 0 ? 10 : 9, Value::Signal, 1);
        // The gap between the panes is repainted in the view colour and edged with a faint line on
        // each side, drawn without antialiasing.
        if (m_panes.divider) {
            sp.save();
            sp.setRenderHint(QPainter::Antialiasing, false);
            sp.fillRect(*m_panes.divider, SVThemeHelper::backgroundColorForChartView());
            sp.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 1.0));
            sp.drawLine(QPointF(m_panes.divider->left(), G.y()), QPointF(m_panes.divider->left(), G.top() + G.height()));
            sp.drawLine(QPointF(m_panes.divider->right(), G.y()), QPointF(m_panes.divider->right(), G.y() + G.height()));
            sp.restore();
        }
        for (const auto& [table, P] : panes)
            drawPaneAxis(sp, *table, P);
    });
    // Every placed entry is written by the helpers; drawing may only read them after this wait.
    placing.wait();
    // Each pane gets its own contiguous run of count entries from placed, in the same order as
    // ordered.
    for (std::size_t pane = 0; pane < panes.size(); ++pane)
        drawPaneNetworks(p, panes[pane].second, ordered, std::span(placed).subspan(pane * count, count));
}

void SVSpectrumView::drawPaneAxis(QPainter& p, const std::vector<int>& table, const QRectF& P)
{
    // Draws one pane's axis: the band strip under the pane, a channel number above each slot where
    // it fits, a tick per channel and the band names centred under each band's span.
    const Scale sc = scale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const double s = slotWidth(P, table, m_skipDFS);
    const double top = P.y() + P.height();
    p.fillRect(QRectF(P.x(), top + 5, P.width(), 14), SVThemeHelper::backgroundColorForChart());
    // A table of fewer than 20 slots takes the 2.4 GHz band colour; any longer table takes the 5
    // GHz colour.
    p.fillRect(QRectF(P.x(), top + 2, P.width(), 2),
               table.size() < 20 ? SVThemeHelper::colorFor2Dot4GHzBand() : SVThemeHelper::colorFor5GHzBand());

    // The number size follows both scales but stays between 10 and 12. Example: sx = sy = 0.9
    // gives 9.72, raised to 10.
    const QFont numberFont = graphFont(Face::Plain, std::clamp(12 * sc.sx * sc.sy, 10.0, 12.0));
    // Clamped to 8..12, then reduced by 2, so the band names run from 6 to 10.
    const QFont bandFont = graphFont(Face::Plain, std::clamp(12 * sc.sy, 8.0, 12.0) - 2);
    const QColor bandColor = QColor::fromRgbF(1, 1, 1, 0.8f);
    double bandStart = P.x();
    std::vector<double> ticks;
    // A number that would come closer than about half a digit to its
    // neighbour's is left out.
    const std::vector<AxisSlot> axis = axisSlots(P, table, m_skipDFS);
    const double gap = 0.6 * sizeOfText(QStringLiteral("0"), numberFont).width();
    // One flag per axis slot, telling whether its number is drawn. Ticks are drawn for every
    // channel regardless.
    const std::vector<bool> numbered = numberedSlots(axis, s, gap, [&](int v) {
        return sizeOfText(QString::number(v), numberFont).width();
    });
    for (std::size_t i = 0; i < axis.size(); ++i) {
        const AxisSlot& slot = axis[i];
        const int v = slot.channel;
        // Slots with no channel (zero or negative) get neither a number nor a tick.
        if (v <= 0)
            continue;
        const double x = slot.x;
        QColor color = QColor::fromRgbF(1, 1, 1, 0.8f);
        // DFS channels are drawn blue and channels 1, 6 and 11 orange; every other channel is
        // white at 0.8.
        if (isDFSChannel(v))
            color = QColor::fromRgbF(0.129f, 0.565f, 0.827f, 1.0f);
        else if (v == 1 || v == 6 || v == 11)
            color = QColor::fromRgbF(1, 0.5f, 0, 0.8f);
        ticks.push_back(x);
        if (numbered[i])
            centerText(p, QPointF(x, P.y() - 19), QString::number(v), numberFont, color);
        auto close = [&](const QString& name) {
            centerText(p, QPointF((bandStart + x) / 2, top + 9), name, bandFont, bandColor);
        };
        // A band's name is centred between the x where it opened (36, 52, 100, 149, or the pane's
        // left edge at channel 1) and its closing channel. Channel 14 instead centres "ISM" under
        // the whole pane.
        switch (v) {
        case 1: bandStart = P.x(); break;
        case 14: centerText(p, QPointF(P.x() + P.width() / 2, top + 9), QStringLiteral("ISM"), bandFont, bandColor); break;
        case 36: case 52: case 100: case 149: bandStart = x; break;
        case 48: close(QStringLiteral("UNII-1")); break;
        case 64: close(QStringLiteral("UNII-2")); break;
        case 144: close(QStringLiteral("UNII-2 Ext")); break;
        case 165: close(QStringLiteral("UNII-3")); break;
        default: break;
        }
    }
    // Ticks are collected during the loop and drawn afterwards with a single pen.
    p.setPen(QPen(Qt::white, 1.0));
    for (double x : ticks)
        p.drawLine(QPointF(x, P.y() - 5), QPointF(x, P.y()));
    p.restore();
}

void SVSpectrumView::drawPaneNetworks(QPainter& p, const QRectF& P, const NetworkList& ordered,
                                      std::span<const std::optional<PlacedShape>> placed)
{
    const Scale sc = scale();
    LabelFonts fonts;
    // Fonts grow with the window's height but never past 1.1 times their base size. Index 0 of
    // each pair is plain, index 1 bold.
    const double scl = fonts.scale = std::min(1.1, sc.sy);
    for (int bold = 0; bold < 2; ++bold) {
        const Face face = bold ? Face::Bold : Face::Plain;
        fonts.name[bold] = graphFont(face, 14 * scl);
        fonts.device[bold] = graphFont(face, 11 * scl);
    }
    fonts.note = graphFont(Face::Italic, 10 * scl);
    fonts.caption = graphFont(Face::Plain, 11.5 * scl);

    // Labels that would overprint give way, the weaker first; none leaves
    // its pane (nor runs over the level marks beside it).
    std::vector<std::optional<Label>> labels(placed.size());
    // Without network labels every entry stays empty, so drawNetwork draws no text.
    if (m_showNetworkLabel) {
        std::vector<LabelBlock> blocks(placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i] || placed[i]->name.isEmpty())
                continue;
            labels[i] = labelFor(P, *placed[i], fonts);
            // placeLabels weighs each block by whether the record is highlighted or associated and
            // by its level.
            blocks[i] = {labels[i]->block, placed[i]->userHighlighted || placed[i]->associated, placed[i]->level};
        }
        const auto standing = placeLabels(blocks, P, 2.0);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (!labels[i])
                continue;
            // A label placeLabels could not stand is dropped. A standing one keeps its lines and
            // is moved by the offset between its new and wanted top-left corners.
            if (!standing[i])
                labels[i].reset();
            else
                labels[i]->shift = standing[i]->topLeft() - labels[i]->block.topLeft();
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The batch is made while antialiasing is on; the painter's state is then restored for the
    // drawing that follows.
    sv::raster::LineBatch shapes(p, P, m_hairlineStorage);
    p.restore();
    // Drawn from the last record to the first, so the front of ordered, where the highlighted
    // records are, ends on top.
    for (qsizetype i = ordered.size(); i-- > 0;)
        if (const auto& shape = placed[std::size_t(i)])
            drawNetwork(p, P, *ordered[i], *shape, fonts, labels[std::size_t(i)], shapes);
    // Whatever the batch still holds is drawn before the pane is done.
    shapes.flush();
}

SVSpectrumView::Label SVSpectrumView::labelFor(const QRectF& P, const PlacedShape& placed,
                                               const LabelFonts& fonts) const
{
    Label l;
    // Associated records use the bold fonts; name[1] and device[1] are the bold faces.
    const int bold = placed.associated ? 1 : 0;
    const double scl = fonts.scale;
    const double xC = placed.extent.xC;
    // Every line's y is measured from this line, which follows the shape's level. t adds 14 (times
    // the scale) of room when a note is shown.
    const double yb = P.y() + placed.level + 13 * scl;
    const double t = placed.note.isEmpty() ? 0 : 14;
    // A name wider than the pane is cut to fit it.
    const double room = std::max(0.0, P.width() - 4);
    auto line = [&](const QString& text, const QFont& font, double y) {
        Label::Line out{elided(text, font, room), font, QPointF(xC, y), {}};
        const QSizeF size = sizeOfText(out.text, font);
        // Where centerText puts the glyphs' box for this origin.
        const double top = y - font.pixelSize() + 2 * QFontMetricsF(font).ascent();
        out.rect = QRectF(xC - size.width() / 2, top - size.height(), size.width(), size.height());
        return out;
    };
    // With scale 1 and all three lines, the note sits at yb, the device name at yb + 14 and the
    // name at yb + 28. Without a device name the name takes the device's place.
    if (placed.device.isEmpty()) {
        l.lines.push_back(line(placed.name, fonts.name[bold], yb + t * scl));
    } else {
        l.lines.push_back(line(placed.name, fonts.name[bold], yb + (t + 14) * scl));
        l.lines.push_back(line(placed.device, fonts.device[bold], yb + t * scl));
    }
    if (!placed.note.isEmpty())
        l.lines.push_back(line(placed.note, fonts.note, yb));
    // block is the union of every line's glyph box, so placeLabels sees the label's whole extent.
    for (const Label::Line& ln : l.lines)
        l.block = l.block.isNull() ? ln.rect : l.block.united(ln.rect);
    // Only a user-highlighted record gets a box, and only while item highlighting is on. Its
    // height is the sum of the line heights, it reaches 12 past the widest line on each side, and
    // block grows to cover it.
    if (placed.userHighlighted && m_itemHighlightEnabled) {
        double widest = 0, tall = 0;
        for (const Label::Line& ln : l.lines) {
            widest = std::max(widest, ln.rect.width());
            tall += ln.rect.height();
        }
        // Names with emoji get extra height: 10 for a single line, 5 when there are more.
        if (sv::containsEmoji(placed.name))
            tall += l.lines.size() == 1 ? 10 : 5;
        l.box = QRectF(xC - widest / 2 - 12, yb - 7, widest + 24, tall);
        l.block = l.block.united(l.box);
    }
    return l;
}

std::optional<SVSpectrumView::PlacedShape> SVSpectrumView::placeShape(const QRectF& P, const SVNetwork& n,
                                                                      const std::vector<int>& table,
                                                                      const Scale& sc) const
{
    const bool lastSeenOnly = m_displayOnlyLastSeen;
    const bool highlighted = highlightedOrGroup(n);
    // Hidden records get no shape. Under "last seen only", a record with no current signal is left
    // out too, unless it or its group is highlighted.
    if (n.userHidden() || (lastSeenOnly && n.rssi() == SVNetwork::NoSignal && !highlighted))
        return std::nullopt;
    const auto extent = shapeExtent(P, table, m_skipDFS, n.channel(), n.channelCenter(), n.channelWidth());
    // No extent means the record's channel has no place on this pane's axis, so the record is not
    // drawn there.
    if (!extent)
        return std::nullopt;
    PlacedShape placed;
    placed.extent = *extent;
    placed.level = spectrumLevel(n.rssiLast(), m_units, P.height(), m_topMargin);
    ShapeInput in;
    in.P = P;
    in.e = *extent;
    in.level = placed.level;
    in.topMargin = m_topMargin;
    in.sxp = sc.sx;
    in.is2Dot4GHz = n.is2Dot4GHz();
    // 2.4 GHz records whose top rate is above 0 and at most 11 get the bell-shaped outline.
    in.bell = n.is2Dot4GHz() && n.maxRate() > 0 && n.maxRate() <= 11;
    in.only24Pane = m_hideChannelGraphs && m_panes.pane24 && !m_panes.pane5;
    // Channels wider than two half-width slots get a flat top two slot widths either side of the
    // centre.
    if (halfWidthSlots(n.channelWidth()) > 2) {
        const double s = slotWidth(P, table, m_skipDFS);
        in.flatTop = std::make_pair(extent->xC - 2 * s, extent->xC + 2 * s);
    }
    placed.shape = spectrumShape(in);
    // The outline's subpath polygons are what the batch fills and strokes for plain shapes.
    placed.outline = placed.shape.outline.toSubpathPolygons();
    // Everything drawNetwork reads from the record is copied here, on the helper thread, so the
    // drawing pass reads only placed.
    placed.userHighlighted = n.userHighlighted();
    placed.groupHighlighted = groupHighlighted(n, false);
    placed.memberHighlighted = groupHighlighted(n, true);
    placed.associated = n.associated();
    placed.adHoc = n.isAdHoc();
    placed.noSignal = n.rssi() == SVNetwork::NoSignal;
    placed.color = n.color();
    if (m_showNetworkLabel) {
        // A hidden network is labelled with its BSSID in place of its SSID.
        placed.name = sv::shownText(n.isHidden() ? n.bssid() : n.ssid());
        if (m_displayDeviceName && n.hasDeviceName())
            placed.device = sv::shownText(n.deviceName());
        if (m_displayAnnotations && n.hasAnnotations())
            placed.note = sv::shownText(n.annotations());
    }
    return placed;
}

void SVSpectrumView::drawNetwork(QPainter& p, const QRectF& P, const SVNetwork& n, const PlacedShape& placed,
                                 const LabelFonts& fonts, const std::optional<Label>& label,
                                 sv::raster::LineBatch& shapes)
{
    const bool lastSeenOnly = m_displayOnlyLastSeen;
    const bool emphasis = m_itemHighlightEnabled;
    const bool highlighted = placed.userHighlighted;
    // Without item highlighting every shape is at 0.8. With it, user-highlighted records and those
    // with a highlighted group or member are at 1.0 and all others at 0.4.
    double a = !emphasis ? 0.8 : (highlighted || placed.memberHighlighted) ? 1.0 : 0.4;
    QColor K = placed.color;
    double fillFactor = 0.7;
    // Under "last seen only", a record with no signal is drawn white, at 0.4 of its alpha and with
    // a fill factor of 0.3.
    if (lastSeenOnly && placed.noSignal) {
        K = Qt::white;
        a *= 0.4;
        fillFactor = 0.3;
    }
    const double scl = fonts.scale;
    const Shape& shape = placed.shape;

    // Line width is 4 for associated records, 2.5 when the group is highlighted, 1.5 otherwise.
    // Only the 1.5 case can use the batch.
    const double lineWidth = placed.associated ? 4.0 : placed.groupHighlighted ? 2.5 : 1.5;
    // Only user-highlighted records get a fill in their own colour; every other fill is white at
    // 0.025.
    const QColor fill = highlighted ? withAlpha(K, fillFactor) : QColor::fromRgbF(1, 1, 1, 0.025f);
    const QColor stroke = withAlpha(K, a);
    // The faint fill of the crowd and its outline cost the raster engine
    // dearly over overlapping shapes (a large translucent fill wakes its
    // threads): both go straight into the image, each fill up to its
    // outline, which is stroked over it.
    if (shapes.isValid() && !highlighted && lineWidth == 1.5 && !placed.adHoc) {
        for (const QPolygonF& part : placed.outline)
            shapes.addArea(part, fill, P.y(), true);
        for (const QPolygonF& part : placed.outline)
            shapes.add(part, stroke, lineWidth);
    } else {
        // The else branch draws through the painter: the fill, then the outline with square caps
        // and mitre joins, clipped to the pane.
        shapes.flush(); // what the painter draws goes over the shapes before it
        p.save();
        p.setClipRect(P);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(shape.fill);
        QPen pen(stroke, lineWidth);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (placed.adHoc)
            pen.setDashPattern({5.0 / lineWidth, 3.0 / lineWidth});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape.outline);
        p.restore();
    }

    const double xC = placed.extent.xC;
    // The batch is flushed so a highlighted record's label lies over every shape drawn before it.
    if (highlighted)
        shapes.flush();
    if (label) {
        // The name reads against the box behind it, or the chart's panel.
        const QColor behind = blended(QColor::fromRgbF(0, 0, 0, label->box.isEmpty() ? 0.0f : 0.8f),
                                      blended(SVThemeHelper::backgroundColorForChart(),
                                              SVThemeHelper::backgroundColorForChartView()));
        // Only highlighted names are shifted in lightness until they read against that colour;
        // other names keep the record's colour.
        const QColor nameColor = highlighted ? readableOn(K, behind) : K;
        if (!label->box.isEmpty()) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setBrush(QColor::fromRgbF(0, 0, 0, 0.8f));
            p.setPen(QPen(withAlpha(K, a / 3), 1.5));
            p.drawRoundedRect(label->box.translated(label->shift), 6 * scl, 6 * scl);
            p.restore();
        }
        // Alphas are the name at a, the device name at 0.8 a, and the note in white at 0.5 a.
        const QColor colors[] = {withAlpha(nameColor, a), withAlpha(nameColor, 0.8 * a),
                                 QColor::fromRgbF(1, 1, 1, float(0.5 * a))};
        for (std::size_t i = 0; i < label->lines.size(); ++i) {
            const Label::Line& ln = label->lines[i];
            // The lines are name, then device name, then note; a note
            // alone follows the name.
            const bool isNote = !placed.note.isEmpty() && i + 1 == label->lines.size();
            // Index 0 is the name and index 1 the device name. The note, when present, is always
            // the last line, so it is picked out first.
            const QColor& color = isNote ? colors[2] : colors[std::min<std::size_t>(i, 1)];
            const QPointF at = ln.at + label->shift;
            // The crowd's labels go into the batch in their place among the
            // shapes, so a label lies under the shapes of the records after it.
            if (highlighted || !centerTextInto(shapes, p, at, ln.text, ln.font, color)) {
                shapes.flush();
                centerText(p, at, ln.text, ln.font, color);
            }
        }
    }
    // A highlighted record also gets a caption of device id, channel and, when known, " @ " and
    // the channel width. It sits 41 above the pane and stays 5 inside the widget's edges.
    if (highlighted) {
        const QString widthText = n.humanReadableChannelWidth();
        const QString caption =
            QStringLiteral("%1, %2%3")
                .arg(sv::isolatedText(n.deviceid()), QString::number(n.channel()),
                     widthText.isEmpty() ? QString() : QStringLiteral(" @ %1").arg(widthText));
        centerText(p, QPointF(xC, P.y() - 41), caption, fonts.caption,
                   QColor::fromRgbF(1, 1, 1, float(0.8 * a)), QRectF(0, 0, width(), height()).adjusted(5, 5, -5, -5));
    }
}
