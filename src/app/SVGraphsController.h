#pragma once

#include "model/SVNetwork.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class SVInspectController;
class SVMainWindow;
class SVNetworkDetailsView;
class SVSignalStrengthView;
class SVSpectrumView;
namespace sv {
class UserDefaults;
}

// What the graphs are fed from.
struct SVGraphsHost {
    std::function<int()> units;
    std::function<SVNetworkList()> filteredNetworks;
};

// The three graphs: built into the tab panes, fed with the filtered records,
// their time spans kept in the settings.
class SVGraphsController : public QObject {
    Q_OBJECT
public:
    // Builds the graphs into window's panes and joins them to inspect's commands.
    SVGraphsController(SVMainWindow* window, SVInspectController& inspect, sv::UserDefaults& defaults,
                       SVGraphsHost host, QObject* parent = nullptr);

    SVSignalStrengthView* ssView() const { return m_ssView; }
    SVSpectrumView* spectrumView() const { return m_spectrumView; }
    SVNetworkDetailsView* netView() const { return m_netView; }

    void configureSignalStrenghTabView();
    void configureSpectrumTabView();
    void configureNetworkDetailsChart();
    void saveDefaults();
    void selectionDidChange(bool anySelected, const std::shared_ptr<SVNetwork>& single);
    void setReferenceTime(const QDateTime& time);
    void setScanning(bool scanning);

private:
    sv::UserDefaults& m_defaults;
    SVInspectController& m_inspect;
    SVGraphsHost m_host;
    // Owned by the window's panes.
    SVSignalStrengthView* m_ssView = nullptr;
    SVSpectrumView* m_spectrumView = nullptr;
    SVNetworkDetailsView* m_netView = nullptr;
};
