// Start-up, settings, the window's construction and shutdown.

#include "app/AppDelegate.h"
#include "app/SVDocumentController.h"
#include "model/SVDefaultsKeys.h"
#include "app/SVInspectController.h"

#include "app/SVAlert.h"
#include "app/SVDefaults.h"
#include "app/SVFilterTyping.h"
#include "app/SVFileAlerts.h"
#include "app/SVMainWindow.h"
#include "app/SVPreferencesPanes.h"
#include "app/SVProgressWindowController.h"
#include "app/SVGraphsController.h"
#include "app/SVResultsController.h"
#include "app/SVSpeech.h"
#include "app/SVSpeechController.h"
#include "app/SVScanSession.h"
#include "app/SVStartupAlerts.h"
#include "app/SVVendorDatabaseWindowUI.h"
#include "app/SVWindowFrame.h"
#include "app/SVWindowTexts.h"
#include "elements/SVInfoElement.h"
#include "model/SVActiveScanEngine.h"
#include "model/SVAnnotationsHelper.h"
#include "model/SVNetServiceBrowser.h"
#include "model/SVVendorDatabaseHelper.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/wlan/CWInterface.h"
#include "preferences/MoveApplication.h"
#include "views/SVColumnLayout.h"
#include "views/SVImageAndTextDelegate.h"
#include "views/SVNetworkCellDelegate.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVNetworksTableSetup.h"
#include "views/SVOutlineViews.h"
#include "views/SVSideViewModel.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {
// Builds the side view's items from an empty list of sources and keeps only the titles of its
// category rows; buildSideView uses them as the expanded set when the settings hold none.
QStringList categoryTitles()
{
    QStringList titles;
    for (const SVSideViewItem& item : sideViewItemsForSources(QVector<SVSideViewSource>()))
        if (item.isCategory())
            titles << item.title;
    return titles;
}
} // namespace

// The clock comes from the options when one is given, otherwise the system clock. The scan session
// is built with scanHost()'s callbacks, which capture this and read state only when called, so
// they can be handed over before the window or results controller exists.
AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_defaults(sv::UserDefaults::standardUserDefaults()),
      m_clock(m_options.clock ? m_options.clock : std::make_shared<sv::SystemClock>()),
      m_scanSession(std::make_unique<SVScanSession>(m_clock, m_options.scanTimerIntervalMs, scanHost())),
      m_documents(std::make_unique<SVDocumentController>(m_defaults))
{
    // Each merge the scan session reports goes through didFindNetworks, and the toolbar's activity
    // indicator stops when a merge has run.
    connect(m_scanSession.get(), &SVScanSession::didMerge, this,
            [this](const SVNetworkList& list) { didFindNetworks(list); });
    connect(m_scanSession.get(), &SVScanSession::mergeDidRun, this,
            [this] { m_window->toolbar().activityIndicator->stopAnimation(); });
    connect(m_scanSession.get(), &SVScanSession::radioIsOff, this, [this] { showPowerOffAlert(); });
    connect(m_documents.get(), &SVDocumentController::saveDidEnd, this, &AppDelegate::saveDidEnd);
    connect(m_documents.get(), &SVDocumentController::openDidEnd, this, &AppDelegate::openDidEnd);
}

// Each callback reads live state at the moment it is called. networks() gives an empty list until
// the results controller exists, and the sensitivity is read from the settings on every call, so a
// changed setting counts from the next call on.
SVScanHost AppDelegate::scanHost()
{
    SVScanHost host;
    host.networks = [this] { return networks(); };
    host.sensitivity = [this] { return m_defaults.integerForKey(SVDefaultsKey::Sensitivity); };
    host.maxLastSeenElapsedSeconds = [this] { return m_maxLastSeenElapsedSeconds; };
    return host;
}

// Teardown order matters: background jobs end first, then the notification observations are
// dropped so no handler runs on a half-destroyed object, then scanning and interface monitoring
// stop.
AppDelegate::~AppDelegate()
{
    // The engine's thread ends before anything it uses goes, and so do a
    // save or open under way.
    waitForBackgroundJobs();
    m_observations.clear();
    m_scanSession->stop();
    if (m_currentInterface)
        m_currentInterface->stopMonitoringEvents();
    // The shared vendor database outlives this object, so its pointer to m_vendorUI is cleared
    // before that UI is released, and the name lookup installed at launch is removed.
    SVVendorDatabaseHelper::sharedDatabase().setUI(nullptr);
    SVInfoElement::setVendorNameLookup({});
    m_vendorUI.reset();
    // The panels held by unique_ptr and built over the window are released before the window
    // itself is deleted.
    m_progress.reset();
    m_preferences.reset();
    disconnect(m_copyFocusWatch);
    delete m_window;
}

// The window, side view and table model are copied as raw pointers at the moment of the call, so
// this must run after buildWindow has made them; buildWindow calls it only after all three exist.
// The remaining members are callbacks that reach back into this object when used.
SVInspectHost AppDelegate::inspectHost()
{
    SVInspectHost host;
    host.window = m_window;
    host.sideView = m_sideView;
    host.networksModel = m_networksModel;
    host.defaults = &m_defaults;
    host.networks = [this] { return networks(); };
    host.filteredNetworks = [this] { return filteredNetworks(); };
    host.selectedNetwork = [this] { return selectedNetwork(); };
    host.units = [this] { return units(); };
    host.isScanning = [this] { return isScanning(); };
    host.filter = [this](const QString& text) { onFilter(text); };
    host.refilter = [this] { filterAndSetNetworks(networks()); };
    host.configureAll = [this] { configureAll(); };
    host.configureSelectedTab = [this] { configureSelectedTabView(); };
    host.configureSpectrum = [this] { configureSpectrumTabView(); };
    return host;
}

// These graph accessors and the configure methods below only forward to m_graphs, which exists
// once buildWindow has run.
SVSignalStrengthView* AppDelegate::ssView() const
{
    return m_graphs->ssView();
}

SVSpectrumView* AppDelegate::spectrumView() const
{
    return m_graphs->spectrumView();
}

SVNetworkDetailsView* AppDelegate::netView() const
{
    return m_graphs->netView();
}

void AppDelegate::configureSignalStrenghTabView()
{
    m_graphs->configureSignalStrenghTabView();
}

void AppDelegate::configureSpectrumTabView()
{
    m_graphs->configureSpectrumTabView();
}

void AppDelegate::configureNetworkDetailsChart()
{
    m_graphs->configureNetworkDetailsChart();
}

// The speech methods forward to m_speech, which is made in buildWindow.
void AppDelegate::setSpeechSynthesizer(std::unique_ptr<SVSpeechSynthesizer> synthesizer)
{
    m_speech->setSpeechSynthesizer(std::move(synthesizer));
}

void AppDelegate::speak(const std::shared_ptr<SVNetwork>& network)
{
    m_speech->speak(network);
}

void AppDelegate::onSpeak()
{
    m_speech->onSpeak();
}

void AppDelegate::applicationDidBecomeActive()
{
    m_speech->applicationDidBecomeActive();
}

// Null until buildWindow has made the window.
QTreeView* AppDelegate::networksView() const
{
    return m_window ? m_window->networksView() : nullptr;
}

// Both network lists are empty until the results controller exists, so the scan host may call this
// during construction.
SVNetworkList AppDelegate::networks() const
{
    return m_results ? m_results->networks() : SVNetworkList();
}

SVNetworkList AppDelegate::filteredNetworks() const
{
    return m_results ? m_results->filteredNetworks() : SVNetworkList();
}

// This and quickFilterTag dereference m_results without a check: they may only be called after
// buildWindow.
qint64 AppDelegate::signalStrengthThreshold() const
{
    return m_results->signalStrengthThreshold();
}

int AppDelegate::quickFilterTag() const
{
    return m_results->quickFilterTag();
}

// The window is built first because every later step here uses m_window. updateWindowTitle comes
// after chooseInterface, which may replace m_title with the simulated-radio title.
void AppDelegate::awakeFromNib()
{
    m_title = QStringLiteral("Skyvane");
    m_selectedNetwork.reset();
    m_lastScanTime = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    m_didFindNetworksFirstTime = true;
    m_highlightAssociatedNetwork = false;

    buildWindow();
    // Starts the table from an empty list, before any interface has been chosen.
    filterAndSetNetworks({});
    chooseInterface();
    validateScanStopItems();
    observeNotifications();
    updateWindowTitle();
    restoreWindowFrame();
    m_window->rightFooterLbl()->clear();
    m_window->rightFooterLbl()->show();
}

// Builds every widget and controller and wires them together. The order follows the dependencies:
// the table model before the results controller, the side view before it too, the inspect
// controller after both, and the graphs controller after the inspect controller, which it takes by
// reference.
void AppDelegate::buildWindow()
{
    // The table measures its starting widths in the font size the settings give.
    registerDefaults(m_defaults);
    m_window = new SVMainWindow;
    // The window's own events, Close among them, go through eventFilter below.
    m_window->installEventFilter(this);
    m_window->setAcceptDrops(true);
    SVSpeechHost speech;
    // The speech controller reads the selection and units through these callbacks, so it always
    // sees the current values.
    speech.selectedNetwork = [this] { return m_selectedNetwork; };
    speech.units = [this] { return m_units; };
    m_speech = new SVSpeechController(m_window, m_defaults, m_clock, std::move(speech), this);
    m_progress = std::make_unique<SVProgressPanel>(m_window);
    // As the File menu's Quit, which the sheet keeps from the window.
    m_progress->setQuitAction([this] { m_window->close(); });
    m_fileAlerts = std::make_unique<SVFileAlerts>(m_window);
    m_vendorUI = std::make_unique<SVVendorDatabaseWindowUI>(m_window, *m_progress);
    // The shared vendor database reports its progress through this UI until the destructor clears
    // it.
    SVVendorDatabaseHelper::sharedDatabase().setUI(m_vendorUI.get());

    QTreeView* table = m_window->networksView();
    m_networksModel = new SVNetworksTableModel(table);
    m_networksModel->setAnnotationEditor([](SVNetworkDelegate& row, const QString& text) {
        // The edited row's own record, whatever the selection is.
        if (auto network = row.bestNetwork())
            network->setAnnotations(text);
    });
    // A shown document's notes are its own and it cannot be saved: no edit.
    m_networksModel->setAnnotationsEditable([this] { return hasUnsavedResults(); });
    m_cellDelegate = new SVNetworkCellDelegate(table);
    // Returns the object that saves the column state; saveDefaults calls it only when it is not
    // null.
    m_columnAutosave = setUpNetworksTable(*table, *m_networksModel, *m_cellDelegate, m_defaults,
                                          [this](const QString& id) { userDidToggleColumnState(id); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { networksSelectionDidChange(); });

    buildSideView();
    SVResultsHost results;
    results.isScanning = [this] { return isScanning(); };
    results.units = [this] { return m_units; };
    results.association = [this] { return SVAssociation::of(m_currentInterface.get()); };
    results.configureSelectedTab = [this] { configureSelectedTabView(); };
    results.updateStateInfo = [this] { updateStateInfo(); };
    results.selectionDidChange = [this] { networksSelectionDidChange(); };
    results.holdsSoonRefresh = [this] { return isOpening(); };
    results.passClock = [this] { return filterPassClock(); };
    // Takes the side view, its model and the table model as pointers, so buildSideView and the
    // model above must come first.
    m_results = new SVResultsController(m_window, m_sideView, m_sideModel, m_networksModel, m_defaults,
                                        std::move(results), this);
    m_inspect = new SVInspectController(inspectHost(), this);
    m_inspect->buildTabs();
    m_inspect->setHasUnsavedResults([this] { return hasUnsavedResults(); });
    SVGraphsHost graphs;
    graphs.units = [this] { return m_units; };
    graphs.filteredNetworks = [this] { return filteredNetworks(); };
    m_graphs = new SVGraphsController(m_window, *m_inspect, m_defaults, std::move(graphs), this);

    SVMainToolbar& toolbar = m_window->toolbar();
    connect(toolbar.scanButton, &QToolButton::clicked, this, [this] { onScanStop(ScanTag); });
    connect(toolbar.stopButton, &QToolButton::clicked, this, [this] { onScanStop(StopTag); });
    toolbar.quickFilter->addItems(SVQuickFilter::titles());
    connect(toolbar.quickFilter, &QComboBox::activated, this, [this](int index) { selectQuickFilter(index); });
    // The single-shot timer coalesces keystrokes: each edit restarts it, and the pass it triggers
    // reads the field's text at timeout. With a delay of 150 ms, three keys typed 50 ms apart give
    // one filter pass, 150 ms after the last key.
    m_filterTypingTimer = new QTimer(this);
    m_filterTypingTimer->setSingleShot(true);
    connect(m_filterTypingTimer, &QTimer::timeout, this,
            [this] { onFilter(m_window->toolbar().filterField->text()); });
    connect(toolbar.filterField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the user's edits, not for programmatic text changes. A delay
        // of zero from filterDelayAfterEdit, chosen from how long the last filter pass took,
        // filters at once and cancels any pass still pending.
        if (const int delay = filterDelayAfterEdit(m_results->lastFilterPassSeconds())) {
            m_filterTypingTimer->start(delay);
        } else {
            m_filterTypingTimer->stop();
            onFilter(text);
        }
    });
    // Recent filters come back as completions of what is typed.
    auto* recents = new QCompleter(new QStringListModel(m_defaults.stringArrayForKey(SVDefaultsKey::RecentFilters),
                                                        toolbar.filterField),
                                   toolbar.filterField);
    recents->setCaseSensitivity(Qt::CaseInsensitive);
    recents->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    toolbar.filterField->setCompleter(recents);
    // Picking a completion or pressing Return stops the pending timer first, so a delayed pass for
    // older text cannot run after the chosen one.
    connect(recents, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        m_filterTypingTimer->stop();
        onFilter(text);
    });
    connect(toolbar.filterField, &QLineEdit::returnPressed, this, [this] {
        m_filterTypingTimer->stop();
        const QString text = m_window->toolbar().filterField->text();
        onFilter(text);
        recordRecentFilter(text);
        m_window->networksView()->setFocus();
    });
    connect(m_window, &SVMainWindow::userDidSelectTab, this, [this](int index) { selectGraph(index); });
    // Deferred to the next turn of the event loop, so the tab is configured once the switch has
    // finished.
    connect(m_window, &SVMainWindow::willSelectTab, this, [this](int) {
        QTimer::singleShot(0, this, [this] { configureSelectedTabView(); });
    });
    buildMenus();
    validateScanStopItems();
}

// Builds the sidebar tree and hands it to the window; its model and item delegate are parented to
// the view.
void AppDelegate::buildSideView()
{
    m_sideView = new SVSideView;
    // Checking for a stored value tells an empty stored list, with every item collapsed by the
    // user, apart from nothing stored at all, which opens the categories.
    if (m_defaults.hasStoredValue(SVDefaultsKey::SideViewExpandedItems))
        m_sideView->setExpandedTitles(m_defaults.stringArrayForKey(SVDefaultsKey::SideViewExpandedItems));
    else
        m_sideView->setExpandedTitles(categoryTitles()); // the categories start open
    m_sideModel = new SVSideViewModel(m_sideView);
    m_sideView->setModel(m_sideModel);
    auto* cells = new SVImageAndTextDelegate(m_sideView);
    cells->setMarginRoles(SVSideViewModel::LeftMarginRole, SVSideViewModel::RightMarginRole);
    m_sideView->setItemDelegate(cells);
    m_sideView->setHeaderHidden(true);
    m_sideView->setRootIsDecorated(true);
    m_sideView->setIndentation(12); // room for titles in a narrow sidebar
    m_sideView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sideView->header()->setStretchLastSection(false);
    // The item column takes the spare width and the detail column is only as wide as its contents.
    m_sideView->header()->setSectionResizeMode(SVSideViewModel::ItemColumn, QHeaderView::Stretch);
    m_sideView->header()->setSectionResizeMode(SVSideViewModel::DetailColumn, QHeaderView::ResizeToContents);
    m_window->setSidebarView(m_sideView);
}

// A scenario path in the options wins over everything and never falls back to a real interface; a
// failure is kept in m_scenarioError, using the path itself when the error text is empty, for
// showWindow to report.
void AppDelegate::chooseInterface()
{
    QString error;
    if (!m_options.scenarioPath.isEmpty()) {
        CWInterface::setScenarioPath(m_options.scenarioPath);
        m_currentInterface = CWInterface::interfaceWithName(QStringLiteral("sim0"), &error);
        if (!m_currentInterface) {
            m_scenarioError = error.isEmpty() ? m_options.scenarioPath : error;
            qCWarning(lcSkyvane).noquote() << "Cannot play the scenario:" << m_scenarioError;
        }
    } else {
        // Otherwise the interface named in the settings is tried, then the system default, and a
        // simulated radio only when the options allow it.
        const QString name = m_defaults.stringForKey(SVDefaultsKey::InterfaceName);
        if (!name.isEmpty()) {
            m_currentInterface = CWInterface::interfaceWithName(name);
            if (!m_currentInterface)
                qCWarning(lcSkyvane).noquote() << QStringLiteral("Invalid interface name: %1, using default.").arg(name);
        }
        if (!m_currentInterface)
            m_currentInterface = CWInterface::interface();
        if (!m_currentInterface && m_options.simulateWithoutInterface) {
            m_currentInterface = CWInterface::interfaceWithName(QStringLiteral("sim0"), &error);
            if (m_currentInterface)
                qCInfo(lcSkyvane).noquote() << "No Wi-Fi interface found: scanning the simulated radio with"
                                            << CWInterface::defaultScenarioPath();
            else
                qCWarning(lcSkyvane).noquote() << "No Wi-Fi interface, and no simulated radio:" << error;
        }
    }
    // The simulated state is judged by the interface name, whichever branch chose it.
    m_simulated = m_currentInterface && CWInterface::isSimulatedName(m_currentInterface->interfaceName());
    if (m_simulated)
        m_title = tr("Skyvane (simulated radio)");
    if (m_currentInterface)
        m_currentInterface->startMonitoringEvents();
}

// The observation tokens are kept in m_observations, which the destructor clears first. Handlers
// are delivered on the main thread.
void AppDelegate::observeNotifications()
{
    auto& center = sv::NotificationCenter::defaultCenter();
    auto observe = [&](const QString& name, std::function<void(const sv::Notification&)> handler) {
        m_observations.push_back(
            center.addObserver(name, std::move(handler), sv::NotificationCenter::Delivery::MainThread, this));
    };
    observe(CWInterface::PowerDidChangeNotification, [this](const sv::Notification&) { handlePowerDidChange(); });
    observe(CWInterface::BSSIDDidChangeNotification, [this](const sv::Notification&) { updateStateInfo(); });
    observe(CWInterface::LinkQualityDidChangeNotification, [this](const sv::Notification&) { updateStateInfo(); });
    observe(UserDidPickNetworkNotification, [this](const sv::Notification& n) {
        handleUserDidPickNetwork(n.userInfo.value(QStringLiteral("object")).toString());
    });
    observe(SVActiveScanEngine::ScanDidStartNotification, [this](const sv::Notification&) { handleScanDidStart(); });
    observe(SVActiveScanEngine::ScanDidEndNotification, [this](const sv::Notification&) { handleScanDidEnd(); });
    observe(FilterUsingKeysNotification, [this](const sv::Notification& n) { handleFilterUsingKeys(n.userInfo); });
    // At the write, so that an operation that writes settings and refreshes
    // refreshes once. While scanning the next tick shows the change anyway.
    connect(&m_defaults, &sv::UserDefaults::didWrite, m_results, [this] {
        if (!isScanning())
            m_results->refreshSoon(SVResultsController::Refresh::Reload, true);
    });

    // The string-based slot connection requires prepareForSleep to be declared as a slot. The
    // signal carries true before a suspend and false on resume.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

// Before a suspend the session is marked and the settings are saved; on resume the mark is
// cleared.
void AppDelegate::prepareForSleep(bool sleeping)
{
    if (!sleeping) {
        // No power change with the radio on comes across a suspend, so the
        // mark goes on waking; the radio found off afterwards asks again.
        m_scanSession->setDidReceiveSleepNote(false);
        return;
    }
    m_scanSession->setDidReceiveSleepNote(true);
    saveDefaults();
}

// Only a run that has ended sets RanOnce, so the stored frame is used from the second launch on.
// Frame data that does not unarchive leaves the geometry as it is, while the dividers are still
// restored.
void AppDelegate::restoreWindowFrame()
{
    if (m_defaults.boolForKey(SVDefaultsKey::RanOnce)) {
        if (auto frame = unarchivedWindowFrame(m_defaults.dataForKey(SVDefaultsKey::WindowFrame))) {
            // A frame left on a screen that is gone comes back onto the primary one.
            QList<QRect> areas;
            for (const QScreen* screen : QGuiApplication::screens())
                areas << screen->availableGeometry();
            const QScreen* primary = QGuiApplication::primaryScreen();
            m_window->setGeometry(frameOnScreens(*frame, areas, primary ? primary->availableGeometry() : QRect()));
        }
        m_window->restoreDividers(m_defaults);
        return;
    }
    // Used when there is no primary screen to measure.
    QRect area(0, 0, 1440, 900);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    m_window->setGeometry(firstLaunchWindowFrame(area));
    // The dividers are placed once the window is laid out at its size.
    m_firstLaunchLayoutPending = true;
}

// The vendor database is expanded before the name lookup that reads it is installed.
void AppDelegate::applicationWillFinishLaunching()
{
    MoveToApplicationsFolderIfNeeded(m_defaults, realMoveApplicationSystem());
    SVVendorDatabaseHelper::sharedDatabase().expandDatabase();
    // Vendor-specific elements in the element tree are named after the
    // vendor of their OUI.
    SVInfoElement::setVendorNameLookup(
        [](const QString& oui) { return SVVendorDatabaseHelper::sharedDatabase().stringForVendor(oui); });
    m_selectedNetwork.reset();
    // A launch that opens a document does not start scanning on its own.
    m_disableAutoScan = m_documents->launchOpensDocument();
    // Settings are loaded before the tab is selected and the table reloads, since both depend on
    // them.
    loadDefaults();

    selectGraph(storedTab());
    // The graphs' texts follow the columns as restored.
    m_inspect->toggleDisplayAnnotations();
    m_inspect->toggleDisplayDeviceName();
    prepareAndReload();

    // A pre-release version asks first, and its second button quits. The quit is queued so that it
    // takes effect in the event loop, and the return skips showing the window.
    const QString preRelease = preReleaseName(QCoreApplication::applicationVersion());
    if (!preRelease.isEmpty()) {
        std::unique_ptr<SVAlert> alert(newPreReleaseAlert(preRelease, m_window));
        if (alert->runModal() == SVAlert::SecondButtonReturn) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
    }
    showWindow();
}

// The title and state line are brought up to date even when the window is already visible and
// active, which then ends the call.
void AppDelegate::showWindow()
{
    updateWindowTitle();
    updateStateInfo();
    if (m_window->isVisible() && m_window->isActiveWindow())
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_firstLaunchLayoutPending) {
        m_firstLaunchLayoutPending = false;
        // Deferred to the next turn of the event loop, so the first-launch layout runs once the
        // shown window has its size.
        QTimer::singleShot(0, m_window, [w = m_window] { w->applyFirstLaunchLayout(); });
    }
    // Read and settings-file problems found during launch are passed to the file alerts here, once
    // the window is on screen.
    m_fileAlerts->reportAnnotationsReadError(SVAnnotationsHelper::sharedAnnotations().readError());
    m_fileAlerts->reportSettingsReadProblem(m_defaults.readError(), m_defaults.setAsideFileName());
    m_fileAlerts->reportAnnotationsMovedAside(SVAnnotationsHelper::sharedAnnotations().movedAsidePath());
    m_fileAlerts->reportVendorDatabaseInstallError(SVVendorDatabaseHelper::sharedDatabase().installError(),
                                                   sv::applicationSupportFolder());

    // Without an interface, service browsing, the vendor update check and auto-start are all
    // skipped.
    if (!m_currentInterface) {
        // Without Wi-Fi a survey made elsewhere can still be read: a launch
        // that opens one shows it, with scanning unavailable.
        if (!m_scenarioError.isEmpty())
            showScenarioErrorSheet();
        else if (!m_documents->launchOpensDocument())
            showNoInterfaceSheet();
        return;
    }
    SVNetServiceBrowser::sharedBrowser().searchServices();
    // The update check runs only from the second launch on, five seconds after the window shows.
    if (m_defaults.boolForKey(SVDefaultsKey::RanOnce))
        QTimer::singleShot(5000, this, [] { SVVendorDatabaseHelper::sharedDatabase().checkForDatabaseUpdates(false); });
    // Scanning starts automatically only on the first show of the window.
    if (!m_windowDidShowFirstTime) {
        doAutoStart();
        m_windowDidShowFirstTime = true;
    }
    m_window->networksView()->setFocus();
}

// Only the second button leads to the open panel. A cancelled panel shows this sheet again, and
// that repeats until a file is chosen or the user quits.
void AppDelegate::showNoInterfaceSheet()
{
    SVAlert* alert = newNoInterfaceAlert(SVHelpPages::Support, m_window);
    alert->beginSheetModalForWindow(m_window, [this](int code) {
        if (code == SVAlert::SecondButtonReturn) {
            // After the sheet has gone: the panel runs its own event loop.
            QTimer::singleShot(0, this, [this] {
                const QString path = showOpenPanel();
                if (path.isEmpty())
                    showNoInterfaceSheet(); // nothing to show: the choice stands again
                else
                    doOpenWithFileInBackground(path);
            });
            return;
        }
        // Every other way out quits.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

// Whatever button is chosen, the application quits once the sheet has gone.
void AppDelegate::showScenarioErrorSheet()
{
    SVAlert* alert = newScenarioErrorAlert(m_scenarioError, m_window);
    alert->beginSheetModalForWindow(m_window, [](int) { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
}

// Copies the loaded settings into members and the table model. The maximum last-seen age is kept
// as a double for the scan host's callback.
void AppDelegate::loadDefaults()
{
    const SVLoadedDefaults loaded = ::loadDefaults(m_defaults);
    m_units = loaded.units;
    m_highlightAssociatedNetwork = loaded.highlightAssociatedNetwork;
    m_maxLastSeenElapsedSeconds = double(loaded.maxLastSeenElapsedSeconds);
    m_networksModel->setUnits(m_units);
    // Settings read again are no filter action of the user's: the selection stays.
    applyQuickFilter(loaded.quickFilterSelectedItem);
    applyFontSizes();
}

// The stored identifier is the tab's decimal index. Anything that matches no index, such as an
// empty string or "7" when there are fewer tabs, gives tab 0.
int AppDelegate::storedTab() const
{
    const QString identifier = m_defaults.stringForKey(SVDefaultsKey::SelectedTabViewIdentifier);
    for (int i = 0; i < SVMainWindow::TabCount; ++i)
        if (QString::number(i) == identifier)
            return i;
    return 0;
}

// With nothing stored, storedTab gives 0, so while tab 0 stays selected the key remains absent;
// selecting tab 2 writes "2".
void AppDelegate::saveDefaults()
{
    if (!m_window)
        return;
    // The tab nothing stored stands for is no choice of this run.
    if (m_window->selectedTab() != storedTab())
        m_defaults.setString(QString::number(m_window->selectedTab()), SVDefaultsKey::SelectedTabViewIdentifier);
    m_defaults.setInteger(quickFilterTag(), SVDefaultsKey::QuickFilterSelectedItem);
    m_defaults.setObject(m_sideView->expandedTitles(), SVDefaultsKey::SideViewExpandedItems);
    m_window->saveDividers(m_defaults);
    m_graphs->saveDefaults();
    // The column state is saved only when the table set up an autosave object.
    if (m_columnAutosave)
        m_columnAutosave->save();
}

// RanOnce is set only after the window frame and settings have been saved, which is what lets
// restoreWindowFrame trust them on the next launch. The signal-strength threshold is removed so
// the next launch starts without a stored one.
void AppDelegate::applicationWillTerminate()
{
    // A save under way finishes its file before anything else goes.
    waitForBackgroundJobs();
    if (m_fileAlerts)
        m_fileAlerts->setTerminating(true);
    // The last save, once those asked for in the background are written,
    // so that none is left running as the process ends.
    auto& annotations = SVAnnotationsHelper::sharedAnnotations();
    annotations.waitForBackgroundSaves();
    annotations.saveToDisk();
    saveDefaults();
    m_defaults.setBool(true, SVDefaultsKey::RanOnce);
    m_defaults.removeObjectForKey(SVDefaultsKey::SignalStrengthThreshold);
    if (m_window)
        m_defaults.setObject(archivedWindowFrame(m_window->geometry()), SVDefaultsKey::WindowFrame);
    m_defaults.setString(QCoreApplication::applicationVersion(), SVDefaultsKey::LastLaunchedVersion);
    // Writes every change above to the settings file before scanning stops.
    m_defaults.synchronize();
    // Its thread must end before the interface and the notification centre
    // it uses are destroyed, so the engine is stopped here.
    m_scanSession->stop();
}

// The file alerts are told the run is unattended before the event loops end.
void AppDelegate::terminateUnattended()
{
    if (m_fileAlerts)
        m_fileAlerts->setUnattended(true);
    // Ends every event loop, a modal dialog's as well as the main one.
    QCoreApplication::exit(0);
    // A dialog of the launch runs before the main loop, whose start would
    // forget that exit: this ends that loop too once it runs.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// A document's title, when there is one, replaces the normal title, which combines the base title,
// the pre-release name and whether scanning is on.
void AppDelegate::updateWindowTitle()
{
    if (!m_window)
        return;
    if (!m_documents->title().isEmpty())
        showDocumentTitle();
    else
        m_window->setWindowTitle(
            windowTitleText(m_title, preReleaseName(QCoreApplication::applicationVersion()), isScanning()));
}

// Document handling gets the window's events first and may consume them.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && documentsEventFilter(event))
        return true;
    if (watched == m_window && event->type() == QEvent::Close) {
        // A refused close is ignored and consumed, so the window stays open.
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
        closePreferencesWindow();
        // exit, not quit: quit would close the window again and ask again.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return QObject::eventFilter(watched, event);
}
