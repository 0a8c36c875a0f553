#pragma once

#include "model/SVNetworkFilter.h"
#include "model/SVSideViewItem.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <mutex>
#include <optional>

class QModelIndex;
class SVMainWindow;
class SVNetworksTableModel;
class SVSideView;
class SVSideViewModel;
namespace sv {
class UserDefaults;
}

// What the results need of the rest of the window: the scan's state the
// filter reads, and the parts of the window that follow the rows.
struct SVResultsHost {
    std::function<bool()> isScanning;
    std::function<int()> units;
    std::function<SVAssociation()> association;
    // The selected tab, the right footer and the spoken report.
    std::function<void()> configureSelectedTab;
    std::function<void()> updateStateInfo;
    // A reload changed which rows are selected.
    std::function<void()> selectionDidChange;
    // A refresh asked for soon waits while this holds (a document being
    // read brings the window up to date when it ends).
    std::function<bool()> holdsSoonRefresh;
    // Seconds on a monotonic scale, to time filter passes.
    std::function<double()> passClock;
};

// The survey's records, the filter over them and the rows the table and the
// sidebar show; and the one refresh that brings the window up to date.
//
// An operation that changes several things opens a Batch: what it asks for
// is done once, when the outermost batch ends, before the operation returns.
// Outside a batch a request runs at once, so nothing is stale when a caller
// reads the window after an action. Inside one, code that reads the table's
// rows calls flush() first. A change noticed on the side (a setting written)
// asks with refreshSoon(): it runs once the events already queued have run,
// so the action that wrote the setting and then refreshes pays for one.
class SVResultsController : public QObject {
    Q_OBJECT
public:
    SVResultsController(SVMainWindow* window, SVSideView* sideView, SVSideViewModel* sideModel,
                        SVNetworksTableModel* networksModel, sv::UserDefaults& defaults, SVResultsHost host,
                        QObject* parent = nullptr);

    // Guards the lists; the table model reads its rows under it.
    std::recursive_mutex& lock() const { return m_lock; }
    SVNetworkList networks() const;
    SVNetworkList filteredNetworks() const;

    // What a refresh does: reload the views, or filter the records first.
    enum class Refresh { Reload = 1, Filter = 2 };
    // force: reload even while a cell of the table is being edited.
    void refresh(Refresh what, bool force = false);
    // Takes a new list of records and filters it.
    void setNetworks(const SVNetworkList& list);
    // After the events already queued; any refresh before then takes it along.
    void refreshSoon(Refresh what, bool force = false);
    // Runs what was asked for now.
    void flush();

    class Batch {
    public:
        explicit Batch(SVResultsController& results) : m_results(&results) { ++results.m_batchDepth; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch()
        {
            if (--m_results->m_batchDepth == 0)
                m_results->flush();
        }

    private:
        QPointer<SVResultsController> m_results;
    };

    // The filter's state.
    const QString& filterString() const { return m_filterString; }
    // False when the text is the one in use.
    bool setFilterString(const QString& text);
    int quickFilterTag() const { return m_quickFilterTag; }
    void setQuickFilter(int tag, SVQuickFilter flags);
    qint64 signalStrengthThreshold() const { return m_signalStrengthThreshold; }
    void setSignalStrengthThreshold(qint64 threshold) { m_signalStrengthThreshold = threshold; }
    bool footerNoticeShown() const { return m_rightFooterNotice; }
    // The sidebar filters nothing and keeps no selection.
    void clearSideFilter();
    // The views are being reloaded: their selection changes are not the user's.
    bool isReloading() const { return m_reloading; }

    // The documented steps, run at once.
    void filterAndSetNetworks(const SVNetworkList& list);
    void configureAll();
    void configureNetworksView();
    // The table has sorted its rows by a new sort order: the filtered list
    // takes their order, and the window follows.
    void filteredNetworksDidSort();
    // What the last refresh that filtered took, the reload with it.
    double lastFilterPassSeconds() const { return m_lastFilterPassSeconds; }

protected:
    bool event(QEvent* event) override;

signals:
    // The filtered list was made again.
    void didFilter();
    // The table was given its rows again.
    void didReload();

private:
    void runFilter();
    QList<SVSortDescriptor> sortDescriptors() const;
    void applyFooterNotice(const SVFooterNotice& notice);
    void rebuildSideView(const QVector<SVSideViewItem>& items);
    // Every sidebar row, depth first.
    void visitSideViewRows(const std::function<void(const QModelIndex&)>& visit) const;
    void sideViewSelectionDidChange();

    QPointer<SVMainWindow> m_window;
    SVSideView* m_sideView;
    SVSideViewModel* m_sideModel;
    SVNetworksTableModel* m_networksModel;
    sv::UserDefaults& m_defaults;
    SVResultsHost m_host;

    mutable std::recursive_mutex m_lock;
    SVNetworkList m_networks;
    SVNetworkList m_filteredNetworks;

    QString m_filterString;
    SVQuickFilter m_quickFilterFlags;
    int m_quickFilterTag = 0;
    SVSideFilter m_sideFilter;
    std::optional<SVSideViewSelection> m_sideSelection;
    qint64 m_signalStrengthThreshold = 0;
    bool m_rightFooterNotice = false; // the threshold notice holds the right footer
    bool m_reloading = false;

    int m_batchDepth = 0;
    int m_pending = 0; // the most a request asked for, a Refresh value
    bool m_pendingForce = false;
    bool m_flushPosted = false;
    double m_lastFilterPassSeconds = 0;
};
