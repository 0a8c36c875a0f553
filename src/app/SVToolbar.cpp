/*
 * Builds the main window's fixed toolbar from the default identifier list, creating one widget per
 * identifier and collecting pointers to them in an SVMainToolbar that the caller keeps. Buttons
 * and fields carry an integer under the "tag" property that tells them apart.
 * validateScanStopItems enables the scan and stop buttons as a pair, and setInfoText feeds the
 * status into an SVInfoButton that elides it again on every resize. The activity indicator is a
 * self-drawn spinner driven by its own timer. Items that the chosen list leaves out stay null in
 * SVMainToolbar, so the setters check them before use.
 */
#include "app/SVToolbar.h"

#include "views/SVPlainText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// Name of the dynamic property that holds each item's SVToolbarTag value.
const char* kTag = "tag";

// A flexible spacer takes up free width; a fixed one is a constant 8-pixel gap.
QWidget* spacer(bool flexible)
{
    auto* w = new QWidget;
    if (flexible)
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        w->setFixedWidth(8);
    return w;
}

QToolButton* imageButton(QToolBar* bar, QStyle::StandardPixmap icon, const QString& label, const QString& tip,
                         int tag)
{
    auto* b = new QToolButton(bar);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setText(label);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Every image button is the same 38 by 27 pixels, whatever its icon.
    b->setFixedSize(38, 27);
    b->setProperty(kTag, tag);
    return b;
}

// The status text cut in the middle to the button's width, again whenever
// the width changes: the toolbar gives it all the room it has.
class SVInfoButton : public QPushButton {
public:
    void setStatus(const QString& text)
    {
        m_status = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // Leaves 16 pixels for frame and padding: a 200-pixel button elides to 184, and one
        // narrower than 16 elides to zero width rather than a negative one.
        const int room = std::max(0, width() - 16);
        // The raw status is cut first and then passed through sv::closedIsolates and
        // sv::plainMnemonicText, so the measured width is that of the unprocessed text.
        setText(sv::plainMnemonicText(sv::closedIsolates(fontMetrics().elidedText(m_status, Qt::ElideMiddle, room))));
    }
    QString m_status;
};

} // namespace

QStringList toolbarAllowedItemIdentifiers()
{
    using namespace SVToolbarItem;
    // Lists every identifier the toolbar knows; buildMainToolbar itself uses only the default
    // list.
    return {Scan, Stop, ActivityIndicator, Info, QuickFilter, Filter, FlexibleSpace, Space};
}

// Only the hidden-title layout holds Info, so with a visible title infoButton stays null and
// setInfoText returns at once.
QStringList toolbarDefaultItemIdentifiers(bool windowHidesTitle)
{
    using namespace SVToolbarItem;
    if (windowHidesTitle)
        return {Scan, Stop, ActivityIndicator, Space, Info, FlexibleSpace, QuickFilter, Filter};
    return {Scan, Stop, ActivityIndicator, FlexibleSpace, QuickFilter, Filter};
}

// Twelve steps of 80 ms each make one full turn every 960 ms.
SVActivityIndicator::SVActivityIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(16, 16);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The step wraps from 11 back to 0, so it always names one of the twelve spokes.
        m_step = (m_step + 1) % 12;
        update();
    });
}

void SVActivityIndicator::startAnimation()
{
    m_timer->start();
    update();
}

void SVActivityIndicator::stopAnimation()
{
    m_timer->stop();
    update();
}

bool SVActivityIndicator::isAnimating() const
{
    return m_timer->isActive();
}

// Keeps its place in the toolbar but draws nothing while stopped.
void SVActivityIndicator::paintEvent(QPaintEvent*)
{
    if (!isAnimating())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // Each spoke's lag behind the step, k = (i - step + 12) % 12 from 0 to 11, sets its
        // opacity to 0.15 + 0.85·k/11. At step 3, spoke 3 gets 0.15 and spoke 2 gets 1.0, so the
        // spoke just before the step is darkest.
        c.setAlphaF(float(0.15 + 0.85 * ((i - m_step + 12) % 12) / 11.0));
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 3.5 to 7 pixels out from the centre, inside the 16-pixel square.
        p.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        // Twelve turns of 30 degrees make a full circle.
        p.rotate(30);
    }
}

void SVMainToolbar::validateScanStopItems(bool scanning, bool canScan)
{
    // Stop works only during a scan, and Scan needs both permission to scan and no scan already
    // running.
    if (stopButton)
        stopButton->setEnabled(scanning);
    if (scanButton)
        scanButton->setEnabled(canScan && !scanning);
}

void SVMainToolbar::setInfoText(const QString& text, const QString& toolTip)
{
    if (!infoButton)
        return;
    // buildMainToolbar only ever stores an SVInfoButton in infoButton, which is what lets this
    // cast hold.
    static_cast<SVInfoButton*>(infoButton)->setStatus(text);
    infoButton->setToolTip(sv::plainToolTip(toolTip));
}

SVMainToolbar buildMainToolbar(QMainWindow& window, bool windowHidesTitle)
{
    SVMainToolbar t;
    t.toolbar = new QToolBar(QToolBar::tr("Toolbar"), &window);
    t.toolbar->setObjectName(QStringLiteral("Toolbar"));
    t.toolbar->setMovable(false);
    t.toolbar->setFloatable(false);
    t.toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Disabling the toggle action keeps the toolbar from being hidden through the context menu.
    t.toolbar->toggleViewAction()->setEnabled(false); // no customisation

    QFont small = t.toolbar->font();
    // The info button, quick filter and filter field share this font at 85% of the toolbar's size;
    // 13 pt, for example, becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);

    for (const QString& id : toolbarDefaultItemIdentifiers(windowHidesTitle)) {
        using namespace SVToolbarItem;
        QWidget* item = nullptr;
        if (id == Scan) {
            item = t.scanButton = imageButton(t.toolbar, QStyle::SP_MediaPlay, QToolBar::tr("Scan"),
                                              QToolBar::tr("Start a scan"), SVToolbarTag::Scan);
        } else if (id == Stop) {
            item = t.stopButton = imageButton(t.toolbar, QStyle::SP_MediaStop, QToolBar::tr("Stop"),
                                              QToolBar::tr("Stop a scan"), SVToolbarTag::Stop);
        } else if (id == ActivityIndicator) {
            item = t.activityIndicator = new SVActivityIndicator;
        } else if (id == Info) {
            t.infoButton = new SVInfoButton;
            t.infoButton->setProperty(kTag, SVToolbarTag::Info);
            t.infoButton->setFont(small);
            // It elides its text, so it can give up room in a narrow window.
            t.infoButton->setMinimumSize(160, 25);
            // Its height stays within 25 to 27 pixels while its width may grow almost without
            // limit.
            t.infoButton->setMaximumSize(10000, 27);
            t.infoButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            t.infoButton->setFocusPolicy(Qt::NoFocus);
            item = t.infoButton;
        } else if (id == QuickFilter) {
            t.quickFilter = new QComboBox;
            t.quickFilter->setProperty(kTag, SVToolbarTag::QuickFilter);
            t.quickFilter->setFont(small);
            t.quickFilter->setFixedSize(180, 27);
            t.quickFilter->setToolTip(QToolBar::tr("Quick Filter"));
            item = t.quickFilter;
        } else if (id == Filter) {
            t.filterField = new QLineEdit;
            t.filterField->setProperty(kTag, SVToolbarTag::FilterField);
            t.filterField->setFont(small);
            t.filterField->setFixedSize(200, 25);
            t.filterField->setPlaceholderText(QToolBar::tr("Filter"));
            t.filterField->setClearButtonEnabled(true);
            item = t.filterField;
        } else {
            // Beside the status field, the field itself takes the free room.
            item = spacer(id == FlexibleSpace && !windowHidesTitle);
        }
        // Items are added in list order, so the identifier list alone fixes their left-to-right
        // layout.
        t.toolbar->addWidget(item);
    }
    // No scan is running yet, so the stop button starts disabled.
    t.validateScanStopItems(false);
    window.addToolBar(Qt::TopToolBarArea, t.toolbar);
    return t;
}
