#pragma once

#include "model/SVNetwork.h"
#include "raster/LineBatch.h"
#include "views/SVGraphGeometry.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStaticText>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>

class QMimeData;

// What the three graphs share: the records they are handed and the
// settings for drawing them, the images a paint is made of, the level
// axis, text laid out once and drawn often, and dragging the graph out.
// Each graph keeps only what the controller hands it; the setters store
// and never redraw (the controller asks for that).
//
// Drawing happens in the chart's own coordinates (y grows upwards). What
// drawCached() draws is kept as an image until the data changes, so a
// pointer move repaints only the overlay over it.
class SVGraphCanvas : public QWidget {
    Q_OBJECT
public:
    // A text in a graph font, as the layout cache knows it.
    struct TextKey {
        QString text;
        QString family;
        int pixelSize = 0;
        bool bold = false;
        bool italic = false;
        bool operator==(const TextKey&) const = default;
    };

    using NetworkList = SVNetworkList;
    enum class Face { Plain, Bold, Italic };

    explicit SVGraphCanvas(QWidget* parent = nullptr);
    ~SVGraphCanvas() override;

    // Records in drawing order: the others from the weakest average up,
    // then the highlighted ones, strongest first, drawn last.
    void setNetworks(const NetworkList& networks);
    const NetworkList& networks() const { return m_networks; }
    int units() const { return m_units; }
    void setUnits(int units);
    bool itemHighlightEnabled() const { return m_itemHighlightEnabled; }
    void setItemHighlightEnabled(bool enabled);
    bool displayAnnotations() const { return m_displayAnnotations; }
    void setDisplayAnnotations(bool on);
    bool displayDeviceName() const { return m_displayDeviceName; }
    void setDisplayDeviceName(bool on);
    bool displayOnlyLastSeen() const { return m_displayOnlyLastSeen; }
    void setDisplayOnlyLastSeen(bool on);

    // The time "now" (tests set a fixed one).
    void setNowFunction(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The whole view as an image.
    QImage imageWithSubviews();
    // The data of a drag of the graph (see graphDragData), named by now.
    QMimeData* makeDragData(const QImage& image, QString* file = nullptr) const;

    // The chart rectangle of view rectangle R (y-up).
    virtual QRectF rectForChart(const QRectF& R) const = 0;

    // Layout and drawing helpers in y-up coordinates.
    static QFont graphFont(Face face, double size);
    sv::graph::Scale scale() const;
    QSizeF sizeOfText(const QString& text, const QFont& font) const;
    double topMargin() const { return m_topMargin; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The part kept as an image: background, charts, data.
    virtual void drawCached(QPainter& p, const QRectF& R) = 0;
    // Covers p's image with what draw paints, drawn only when key, the size
    // or the window's scale changed since and copied in otherwise.
    void drawStatic(QPainter& p, const QRectF& R, const QString& key, const std::function<void(QPainter&)>& draw);
    // Drawn over the image on every paint.
    virtual void drawOverlay(QPainter&, const QRectF&) {}
    // Drawn over the cached image and kept with it for as long as
    // keptOverlayKey() stays the same (and nothing clears the cache): what
    // changes with the pointer only now and then. An empty key: none.
    virtual QString keptOverlayKey() const { return {}; }
    virtual void drawKeptOverlay(QPainter& p, const QRectF& R);
    // The pointer at p (y-up view coordinates), and leaving the view.
    virtual void pointerMoved(QPointF) {}
    virtual void pointerLeft() {}
    // Called by setNetworks, under m_lock, before the records change to list.
    virtual void networksWillChange(const NetworkList&) {}

    // Drops the cached image; the next paint draws everything.
    void invalidateCache() { m_cacheValid = false; }
    QDateTime now() const { return m_now(); }

    // y-up helpers.
    void beginYUp(QPainter& p) const;
    // Background, grid, frame and level marks of chart G.
    void drawChart(QPainter& p, const QRectF& G, int marks, sv::graph::Value value, int skip);
    void drawYAxisMarks(QPainter& p, const QRectF& G, int marks, sv::graph::Value value, int skip);
    // Centred on at, kept inside bounds when given.
    void centerText(QPainter& p, QPointF at, const QString& text, const QFont& font, const QColor& color,
                    const QRectF& bounds = QRectF());
    // As centerText, but laid into batch as an image, blended in order with
    // its shapes. False when the painter's transform needs the painter.
    bool centerTextInto(sv::raster::LineBatch& batch, QPainter& p, QPointF at, const QString& text, const QFont& font,
                        const QColor& color);
    // As textAt, laid into batch as centerTextInto does.
    bool textAtInto(sv::raster::LineBatch& batch, QPainter& p, QPointF at, const QString& text, const QFont& font,
                    const QColor& color);
    // text cut with an ellipsis to fit width (whole when it fits).
    QString elided(const QString& text, const QFont& font, double width) const;
    // Left edge 5 points before at.x.
    void textAt(QPainter& p, QPointF at, const QString& text, const QFont& font, const QColor& color);

    static QColor white(double alpha);
    static bool highlightedOrGroup(const SVNetwork& n);

    NetworkList m_networks;
    std::atomic<int> m_units{0};
    std::atomic<bool> m_itemHighlightEnabled{false};
    double m_topMargin = 20;
    bool m_drawLeftYLabels = true;
    bool m_drawRightYLabels = false;
    NetworkList m_highlightedNetworks;
    std::atomic<bool> m_displayAnnotations{false};
    std::atomic<bool> m_displayDeviceName{false};
    std::atomic<bool> m_displayOnlyLastSeen{false};
    mutable std::recursive_mutex m_lock;
    sv::raster::LineBatch::Storage m_hairlineStorage; // kept for its capacity

private:
    void startDrag();

    std::function<QDateTime()> m_now;
    struct LaidOutText {
        QStaticText text;
        QSizeF size;
        double ascent = 0;
    };
    // Screen y of the top of a text drawn from the y-up origin y: the
    // glyphs stand on a baseline one ascent above the origin, as the
    // graphs' offsets are measured.
    double textTop(double y, const LaidOutText& laid) const { return height() - y - 2 * laid.ascent; }
    static TextKey textKey(const QString& text, const QFont& font);
    const LaidOutText& laidOut(const QString& text, const QFont& font) const;
    const LaidOutText& laidOut(const TextKey& key, const QFont& font) const;
    // Lays laid's image into batch where centerText would draw it with its
    // left edge at left, for the y-up height y it was given.
    bool textInto(sv::raster::LineBatch& batch, QPainter& p, double left, double y, const TextKey& key,
                  const LaidOutText& laid, const QFont& font, const QColor& color);
    mutable QHash<TextKey, LaidOutText> m_textCache;
    struct TextImageKey {
        TextKey text;
        QRgb color = 0;
        int dx = 0, dy = 0; // 64ths of a pixel past the image's grid
        bool operator==(const TextImageKey&) const = default;
    };
    friend size_t qHash(const TextImageKey& k, size_t seed);
    // Only the inked pixels, and where they sit from the image's cell.
    struct TextImage {
        QImage image;
        QPoint offset;
    };
    QHash<TextImageKey, TextImage> m_textImages;
    QImage m_cache;
    QImage m_kept; // m_cache with the kept overlay, for m_keptKey
    QString m_keptKey;
    QImage m_static; // what drawStatic drew, for m_staticKey
    QString m_staticKey;
    bool m_cacheValid = false;
    bool m_dragInProgress = false;
    QPoint m_pressPos;
    bool m_pressed = false;
};

size_t qHash(const SVGraphCanvas::TextKey& k, size_t seed = 0);
