/*
 * Builds the three graph views, places them in the main window's tabs and the details pane, and
 * restores their time spans from the defaults. It hands the inspecting controller a set of
 * callbacks for each tab, so menu commands and the metric pop-up act on the views without knowing
 * them. The configure methods pull units and filtered networks from the host when asked, while
 * selection, reference time and scanning state are pushed in by the owner. saveDefaults writes the
 * spans and the metric back.
 */
#include "app/SVGraphsController.h"
#include "app/SVInspectController.h"
#include "app/SVNetworkDetailsPane.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"

#include "app/SVDefaults.h"
#include "app/SVMainWindow.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworkDetailsView.h"
#include "views/SVSignalStrengthView.h"
#include "views/SVSpectrumView.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// A saved span, kept within the graph's bounds (settings are untrusted).
qint64 savedTimescale(const sv::UserDefaults& defaults, const QString& key, const SVSignalStrengthView& view)
{
    // Example: with bounds 60 and 3600, a stored 10 becomes 60 and a stored 99999 becomes 3600.
    return std::clamp(defaults.integerForKey(key), view.minTimescale(), view.maxTimescale());
}

} // namespace

SVGraphsController::SVGraphsController(SVMainWindow* window, SVInspectController& inspect, sv::UserDefaults& defaults,
                                       SVGraphsHost host, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_inspect(inspect), m_host(std::move(host))
{
    // Created without a parent; setTabPane and setChartView place them in the window.
    m_ssView = new SVSignalStrengthView;
    m_spectrumView = new SVSpectrumView;
    m_netView = new SVNetworkDetailsView;
    window->setTabPane(SVMainWindow::SignalStrengthTab, m_ssView);
    window->setTabPane(SVMainWindow::SpectrumTab, m_spectrumView);
    // The chart sits beside the details tab's labels.
    m_inspect.detailsPane()->setChartView(m_netView);

    m_ssView->setTimescale(savedTimescale(m_defaults, SVDefaultsKey::SignalStrengthViewTimescale, *m_ssView));
    m_netView->setTimescale(savedTimescale(m_defaults, SVDefaultsKey::NetworkSignalStrengthViewTimescale, *m_netView));

    // The View menu's graph and time-span commands and the metric pop-up.
    auto spanControls = [](SVSignalStrengthView* v) {
        // The time-span callbacks shared by both time-based views. Each captures its view pointer
        // and uses it whenever a command runs.
        SVGraphControls c;
        c.timescale = [v] { return double(v->timescale()); };
        c.minTimescale = [v] { return double(v->minTimescale()); };
        c.maxTimescale = [v] { return double(v->maxTimescale()); };
        c.magnifyWithMagnification = [v](double m) { v->magnifyWithMagnification(m); };
        c.redraw = [v] { v->update(); };
        return c;
    };
    SVGraphControls chart = spanControls(m_netView);
    // Only the details chart can switch its signal and noise curves.
    chart.setDrawing = [v = m_netView](bool signal, bool noise) {
        v->setWillDrawSignal(signal);
        v->setWillDrawNoise(noise);
    };
    m_inspect.setGraphControls(SVMainWindow::NetworkDetailsTab, chart);
    // The texts beside the curves follow the table's columns.
    SVGraphControls signal = spanControls(m_ssView);
    // The signal tab adds the name and annotation toggles, but no drawing switch.
    signal.setShowsDeviceNames = [v = m_ssView](bool on) { v->setDisplayDeviceName(on); };
    signal.setShowsAnnotations = [v = m_ssView](bool on) { v->setDisplayAnnotations(on); };
    m_inspect.setGraphControls(SVMainWindow::SignalStrengthTab, signal);
    // The spectrum has no time axis, so it gets only a redraw and the two text toggles.
    SVGraphControls spectrum;
    spectrum.redraw = [v = m_spectrumView] { v->update(); };
    spectrum.setShowsDeviceNames = [v = m_spectrumView](bool on) { v->setDisplayDeviceName(on); };
    spectrum.setShowsAnnotations = [v = m_spectrumView](bool on) { v->setDisplayAnnotations(on); };
    m_inspect.setGraphControls(SVMainWindow::SpectrumTab, spectrum);
    // The inspecting part owns the metric (its pop-up and View > Graph items).
    m_inspect.userDidSelectMetric(int(m_defaults.integerForKey(SVDefaultsKey::Metric)));
}

// Each view is checked for null before its span is saved. The metric is read back from the
// inspecting controller, which owns it.
void SVGraphsController::saveDefaults()
{
    if (m_ssView)
        m_defaults.setInteger(m_ssView->timescale(), SVDefaultsKey::SignalStrengthViewTimescale);
    if (m_netView)
        m_defaults.setInteger(m_netView->timescale(), SVDefaultsKey::NetworkSignalStrengthViewTimescale);
    m_defaults.setInteger(m_inspect.metric(), SVDefaultsKey::Metric);
}

void SVGraphsController::configureSignalStrenghTabView()
{
    // Units first, then networks, then a repaint request; all three configure methods use this
    // order.
    m_ssView->setUnits(m_host.units());
    m_ssView->setNetworks(m_host.filteredNetworks());
    m_ssView->update();
}

void SVGraphsController::configureSpectrumTabView()
{
    m_spectrumView->setUnits(m_host.units());
    m_spectrumView->setNetworks(m_host.filteredNetworks());
    m_spectrumView->update();
}

void SVGraphsController::configureNetworkDetailsChart()
{
    m_netView->setUnits(m_host.units());
    m_netView->setNetworks(m_host.filteredNetworks());
    m_netView->update();
}

// Highlighting follows whether anything is selected. The details chart shows only the single
// selected network, which may be null.
void SVGraphsController::selectionDidChange(bool anySelected, const std::shared_ptr<SVNetwork>& single)
{
    m_ssView->setItemHighlightEnabled(anySelected);
    m_spectrumView->setItemHighlightEnabled(anySelected);
    m_netView->setNetwork(single);
}

// The details chart is cast to its SVSignalStrengthView base so that one loop covers both
// time-based views. Example: a list read at time T gives both views T as their reference.
void SVGraphsController::setReferenceTime(const QDateTime& time)
{
    // The spectrum shows no time.
    for (SVSignalStrengthView* v : {m_ssView, static_cast<SVSignalStrengthView*>(m_netView)})
        if (v)
            v->setReferenceTime(time);
}

// While scanning, the spectrum shows only last-seen networks; stopping sets this back to false.
void SVGraphsController::setScanning(bool scanning)
{
    if (m_spectrumView)
        m_spectrumView->setDisplayOnlyLastSeen(scanning);
}
