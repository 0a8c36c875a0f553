// The scan cycle: start and stop, the merge timer, and the radio.

#include "app/AppDelegate.h"
#include "app/SVGraphsController.h"
#include "app/SVResultsController.h"
#include "app/SVDocumentController.h"
#include "model/SVDefaultsKeys.h"

#include "app/SVAlert.h"
#include "app/SVDefaults.h"
#include "app/SVMainWindow.h"
#include "app/SVScanSession.h"
#include "app/SVStartupAlerts.h"
#include "model/SVActiveScanEngine.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/wlan/CWError.h"
#include "platform/wlan/CWInterface.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"

#include <QApplication>
#include <QLabel>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

// Reads the state from the scan session, so the views, the menu items and onScanStop all agree
// with the session.
bool AppDelegate::isScanning() const
{
    return m_scanSession->isScanning();
}

// An alert counts as showing while the session holds one. The follow-up alert shown when the radio
// cannot be switched on also counts.
bool AppDelegate::isShowingPowerOffAlert() const
{
    return m_scanSession->powerOffAlert() != nullptr;
}

// Without a current interface there is nothing to scan, so the call does nothing. Otherwise the
// session gets the interface before doStartCallback prepares the views and runs the engine.
void AppDelegate::doStart()
{
    if (!m_currentInterface)
        return;
    m_scanSession->start(m_currentInterface);
    doStartCallback();
}

// The order matters: the run is begun and the views are told they are scanning before the results
// are cleared and the engine runs. The flag set here lets the first didFindNetworks after this
// start select the associated network.
void AppDelegate::doStartCallback()
{
    m_scanSession->beginRun();
    setIsScanning(true);
    m_documents->showLiveResults();
    updateStateInfo();
    validateScanStopItems();
    m_didFindNetworksFirstTime = true;
    updateWindowTitle();
    // Stays hidden until the first list arrives; didFindNetworks shows it again.
    m_window->leftFooterLbl()->hide();
    // The table is emptied before the engine starts, so the engine's first results land in an
    // empty list.
    clearResults();
    m_scanSession->runEngine();
}

void AppDelegate::doStop()
{
    // The session is stopped first so that the views, the title and the toolbar read a stopped
    // state. The results are kept, which is what sets this apart from doStopAndClearResults.
    m_scanSession->stop();
    setIsScanning(false);
    m_documents->showLiveResults();
    updateWindowTitle();
    configureAll();
    m_window->toolbar().activityIndicator->stopAnimation();
    validateScanStopItems();
}

void AppDelegate::doStopAndClearResults()
{
    // Held while both the stop and the clearing run, so both changes fall inside one batch of the
    // results controller.
    SVResultsController::Batch batch(*m_results);
    doStop();
    clearResults();
}

void AppDelegate::clearResults()
{
    // The session begins a new run before the list is emptied. The side filter is cleared within
    // the same batch.
    m_scanSession->beginRun();
    SVResultsController::Batch batch(*m_results);
    m_results->clearSideFilter();
    m_results->setNetworks({});
}

void AppDelegate::doAutoStart()
{
    // Does nothing while already scanning or when auto scan is disabled. Otherwise the AutoScan
    // default chooses between starting and an explicit stop, which also puts the views and toolbar
    // in the stopped state.
    if (isScanning() || m_disableAutoScan)
        return;
    if (m_defaults.boolForKey(SVDefaultsKey::AutoScan))
        doStart();
    else
        doStop();
}

// The views follow the session's state.
void AppDelegate::setIsScanning(bool scanning)
{
    // Only the table model and the graphs are told; the graphs pass it on to the spectrum's
    // last-seen display.
    m_networksModel->setScanning(scanning);
    m_graphs->setScanning(scanning);
}

void AppDelegate::onScanStop(int tag)
{
    // A shortcut fires without the menu's enabling being looked at again, so
    // the state is checked here: Scan while scanning would throw the survey
    // away.
    if (tag == ScanTag && !isScanning()) {
        // Starting replaces the current survey, so doStart is handed to proceedAfterSaveQuestion
        // as the step that follows the save question.
        proceedAfterSaveQuestion([this] { doStart(); });
    } else if (tag == StopTag && isScanning()) {
        doStop();
    }
}

void AppDelegate::validateScanStopItems()
{
    // Scan is enabled only when there is an interface and no scan is running; Stop is enabled only
    // while scanning. The actions may be absent, hence the null checks.
    const bool canScan = m_currentInterface != nullptr;
    const bool scanning = isScanning();
    m_window->toolbar().validateScanStopItems(scanning, canScan);
    if (m_scanAction)
        m_scanAction->setEnabled(canScan && !scanning);
    if (m_stopAction)
        m_stopAction->setEnabled(scanning);
}

void AppDelegate::scan()
{
    // One merge pass of the session. handleScanDidEnd calls it once, when a pass ends in the
    // Starting state.
    m_scanSession->merge();
}

void AppDelegate::didFindNetworks(const SVNetworkList& list)
{
    // Stamps the list with the clock's current time, then takes the same path as a list that
    // carries its own scan time.
    m_lastScanTime = m_clock->now();
    didFindNetworks(list, m_lastScanTime);
}

void AppDelegate::didFindNetworks(const SVNetworkList& list, const QDateTime& lastScanTime)
{
    {
        // Every change to the results happens inside this batch; the notification is posted only
        // after the batch's scope has closed.
        SVResultsController::Batch batch(*m_results);
        m_lastScanTime = lastScanTime;
        m_graphs->setReferenceTime(lastScanTime);
        m_results->setNetworks(list);
        // Only the first list after a start may select the associated network, so later merges do
        // not override the user's selection.
        if (m_didFindNetworksFirstTime) {
            m_didFindNetworksFirstTime = false;
            if (m_highlightAssociatedNetwork) {
                // The rows are chosen among those the table shows.
                m_results->flush();
                // Held while selectRows walks the table model's rows, after the flush has brought
                // them up to date.
                std::lock_guard g(m_results->lock());
                selectRows([](const SVNetwork& n) { return n.associated(); });
            }
        }
        m_window->leftFooterLbl()->show();
    }
    // Told once the window shows the list (unless a larger operation is
    // still under way, which shows it when it ends).
    sv::NotificationCenter::defaultCenter().post(DidFindNetworksNotification);
}

// Replaces the selection with every row whose best network passes chosen, skipping rows that have
// none, then scrolls to the first match. With no match the selection is cleared and nothing
// scrolls. Example: matches at rows 2 and 5 select both whole rows and scroll to row 2.
void AppDelegate::selectRows(const std::function<bool(const SVNetwork&)>& chosen)
{
    QTreeView* view = m_window->networksView();
    QItemSelection selection;
    int first = -1;
    const auto& rows = m_networksModel->rows();
    for (int row = 0; row < rows.size(); ++row) {
        const auto network = rows[row]->bestNetwork();
        if (network && chosen(*network)) {
            selection.select(m_networksModel->index(row, 0),
                             m_networksModel->index(row, m_networksModel->columnCount() - 1));
            if (first < 0)
                first = row;
        }
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first >= 0)
        view->scrollTo(m_networksModel->index(first, 0));
}

void AppDelegate::handleScanDidStart()
{
    m_window->toolbar().activityIndicator->startAnimation();
}

void AppDelegate::handleScanDidEnd()
{
    // Only the pass that ends while the session is still Starting triggers a merge and the switch
    // to merging. Later passes only stop the indicator.
    if (m_scanSession->state() == SVScanSession::State::Starting) {
        scan();
        m_scanSession->startMergingAfterFirstPass();
    }
    m_window->toolbar().activityIndicator->stopAnimation();
}

void AppDelegate::handleUserDidPickNetwork(const QString& bssid)
{
    selectRows([&bssid](const SVNetwork& n) { return n.bssid() == bssid; });
}

void AppDelegate::handleFilterUsingKeys(const QVariantMap& userInfo)
{
    // The threshold is applied, stored as the default and followed by a filter refresh, all inside
    // one batch.
    const qint64 threshold = userInfo.value(kSignalStrengthThresholdKey).toLongLong();
    SVResultsController::Batch batch(*m_results);
    m_results->setSignalStrengthThreshold(threshold);
    m_defaults.setInteger(threshold, SVDefaultsKey::SignalStrengthThreshold);
    m_results->refresh(SVResultsController::Refresh::Filter, true);
}

void AppDelegate::showPowerOffAlert()
{
    // At most one power alert shows at a time, so a second call while one is held does nothing.
    if (m_scanSession->powerOffAlert())
        return;
    SVAlert* alert = newWiFiOffAlert(m_window);
    // Recorded before the sheet begins, so isShowingPowerOffAlert and handlePowerDidChange see it
    // at once.
    m_scanSession->setPowerOffAlert(alert);
    alert->beginSheetModalForWindow(m_window, [this](int code) { powerOffAlertDidEnd(code); });
}

void AppDelegate::powerOffAlertDidEnd(int returnCode)
{
    // Released first, so a later alert can be shown from here on.
    m_scanSession->setPowerOffAlert(nullptr);
    if (!m_currentInterface)
        return;
    // The first button asks to switch the radio on. Any other answer stops scanning, but only if
    // the radio is still off.
    if (returnCode == SVAlert::FirstButtonReturn) {
        CWError error;
        if (m_currentInterface->setPower(true, &error)) {
            // Restart the loop on the same list: switching the radio on does
            // not throw the survey away.
            if (isScanning()) {
                m_scanSession->restartEngine(m_currentInterface);
            } else {
                doStart();
            }
        } else {
            qCWarning(lcSkyvane).noquote() << QStringLiteral("error: %1").arg(error.localizedDescription);
            // The user asked for the radio and would otherwise see only the
            // same question again; it stays away while this one shows.
            SVAlert* failed = newWiFiStaysOffAlert(error.localizedDescription, m_window);
            m_scanSession->setPowerOffAlert(failed);
            // On closing, it only releases the slot, so the power-off alert can appear again.
            failed->beginSheetModalForWindow(m_window, [this](int) { m_scanSession->setPowerOffAlert(nullptr); });
        }
    } else if (!m_currentInterface->powerOn()) {
        doStop();
    }
}

void AppDelegate::handlePowerDidChange()
{
    // Only the radio coming back on matters here. Without an interface, or with the power still
    // off, nothing changes, and the sleep flag is kept.
    if (!m_currentInterface || !m_currentInterface->powerOn())
        return;
    if (SVAlert* alert = m_scanSession->powerOffAlert()) {
        m_scanSession->setPowerOffAlert(nullptr);
        alert->done(SVAlert::AbortReturn); // the radio is back: the question is moot
        // Scanning restarts unless the change came with a sleep note or a scan already runs.
        if (!m_scanSession->didReceiveSleepNote() && !isScanning())
            doStart();
    }
    // Reset on every power-on, whether or not an alert was showing.
    m_scanSession->setDidReceiveSleepNote(false);
}
