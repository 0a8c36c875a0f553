// The Network Details and Advanced Details tabs, the colour chosen per
// network, and the View and Help commands with their enabling rules.

#include "app/SVInspectController.h"
#include "model/SVDefaultsKeys.h"

#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVNetworkDetailsPane.h"
#include "app/SVUpdater.h"
#include "model/SVNetwork.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"
#include "views/SVAdvancedDetailsView.h"
#include "views/SVElementTreeModel.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one opener shared by every controller, created on first use; setUrlOpener replaces it and
// openHelpPage calls it, so a replacement lasts until the next call to setUrlOpener.
std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Rich text for the read-only text view in the Acknowledgments alert, turned into a QString only
// when the alert is built.
const char* const kAcknowledgments =
    "<p>Skyvane is built with these libraries; their authors' work is gratefully acknowledged.</p>"
    "<ul>"
    "<li><b>Qt</b> &mdash; The Qt Company Ltd and other contributors; GNU LGPL version 3.</li>"
    "<li><b>libnl</b> &mdash; Thomas Graf and contributors; GNU LGPL version 2.1.</li>"
    "<li><b>libplist</b> &mdash; the libimobiledevice project; GNU LGPL version 2.1.</li>"
    "<li><b>Avahi</b> &mdash; Lennart Poettering, Trent Lloyd and contributors; GNU LGPL version 2.1.</li>"
    "<li><b>libzip</b> &mdash; Dieter Baron and Thomas Klausner; BSD 3-clause licence.</li>"
    "</ul>";

} // namespace

// Works on a copy, so the stored dictionary changes only when the caller writes the result back;
// any earlier entry for the same BSSID is overwritten, and every other BSSID's entry is kept as it
// was.
QVariantMap userDefinedColorsWithColor(const QVariantMap& colors, const QString& bssid, const QColor& color)
{
    QVariantMap out = colors;
    // The record reads an archived colour back (its keyed archive form).
    out.insert(bssid, sv::KeyedArchiver::archivedValue(QVariant::fromValue(color)));
    return out;
}

void SVInspectController::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    // An empty function brings back the desktop default, so openHelpPage never calls an empty
    // std::function.
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// m_host is declared before m_defaults, so it is already moved in when m_defaults binds to
// *m_host.defaults; the host must therefore supply a non-null defaults pointer. The validator is
// parented to this controller and is deleted with it.
SVInspectController::SVInspectController(SVInspectHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_defaults(*m_host.defaults), m_validator(new SVMenuValidator(this))
{
}

SVInspectController::~SVInspectController() = default;

QTreeView* SVInspectController::networksView() const
{
    // The QPointer reads as null once the window is destroyed, so callers of this must be ready
    // for a null table.
    return m_host.window ? m_host.window->networksView() : nullptr;
}

// ---- tabs ----

void SVInspectController::buildTabs()
{
    // Dereferenced without a check: buildTabs needs the window to exist already, as the host's
    // contract says.
    SVMainWindow* window = m_host.window;

    auto* detailsTab = new QWidget;
    auto* column = new QVBoxLayout(detailsTab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_metricPopUp = new QComboBox;
    m_metricPopUp->setObjectName(QStringLiteral("metricPopUpBtn"));
    m_metricPopUp->addItems({tr("Signal"), tr("Signal and Noise"), tr("Signal-to-Noise Ratio")});
    // activated fires only on the user's choice, not on setCurrentIndex, so syncMetricChecks
    // setting the pop-up cannot call back into userDidSelectMetric.
    connect(m_metricPopUp, &QComboBox::activated, this, [this](int index) { userDidSelectMetric(index); });
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 6, 8, 0);
    top->addWidget(m_metricPopUp);
    top->addStretch(1);
    column->addLayout(top);
    m_details = new SVNetworkDetailsPane;
    connect(m_details, &SVNetworkDetailsPane::userDidSelectColor, this,
            [this](const QColor& color, const QString& bssid) { userDidSelectColor(color, bssid); });
    column->addWidget(m_details, 1);
    // setTabPane deletes whatever the pane held before and puts this tab in its place.
    window->setTabPane(SVMainWindow::NetworkDetailsTab, detailsTab);

    m_advView = new SVAdvancedDetailsView;
    // Parented to the view, so the model is destroyed with the Advanced Details tab.
    m_elementModel = new SVElementTreeModel(m_advView);
    m_advView->setElementModel(m_elementModel);
    window->setTabPane(SVMainWindow::AdvancedDetailsTab, m_advView);

    // The window filter handles activation focus; the filter field's filter handles Escape. Both
    // go through eventFilter below.
    window->installEventFilter(this);
    m_filterField = window->toolbar().filterField;
    m_filterField->installEventFilter(this);
}

bool SVInspectController::eventFilter(QObject* watched, QEvent* event)
{
    // Checked by type: while the window is being destroyed it is no longer
    // a main window, and its parts are gone.
    if (auto* window = qobject_cast<SVMainWindow*>(watched)) {
        QTreeView* table = window->networksView();
        if (event->type() == QEvent::WindowActivate) {
            // Back to the table when it holds the selection.
            if (table && table->selectionModel() && table->selectionModel()->hasSelection())
                table->setFocus(Qt::ActiveWindowFocusReason);
        } else if (event->type() == QEvent::WindowDeactivate) {
            // On deactivation the focused widget loses focus; on the next activation the table
            // takes it back only when it has a selection.
            if (QWidget* focus = window->focusWidget())
                focus->clearFocus();
        }
    } else if (event->type() == QEvent::KeyPress && watched == m_filterField) {
        // Escape abandons the edit, as a search field's does: the text and
        // its filter go, and the keys go to the table.
        if (m_host.window && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The filter is reset only when there was text, so Escape in an empty field moves
            // focus without filtering the list again.
            if (!m_filterField->text().isEmpty()) {
                m_filterField->clear();
                m_host.filter(QString());
            }
            m_host.window->networksView()->setFocus(Qt::ShortcutFocusReason);
            // Returning true consumes the Escape, so the line edit never sees it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::shared_ptr<SVNetwork> SVInspectController::inspectedNetwork() const
{
    // The checks run from cheapest to dearest: a selection must exist, it must still be in the
    // filtered list, and the table must show exactly one row that maps to it.
    const auto selected = m_host.selectedNetwork();
    if (!selected)
        return nullptr;
    // A record that left the list, or a selection of several rows, shows nothing.
    const SVNetworkList listed = m_host.filteredNetworks();
    // This compares shared pointers by identity, so the listed entry must be this very object, not
    // just an equal record.
    if (std::find(listed.begin(), listed.end(), selected) == listed.end())
        return nullptr;
    QTreeView* table = networksView();
    // When there is no table, selection model or row model, the row check cannot be made and the
    // selected record stands.
    if (!table || !table->selectionModel() || !m_host.networksModel)
        return selected;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return nullptr;
    // The single selected row must resolve, through the model's bestNetwork, to this same record;
    // a row standing for another record shows nothing.
    const auto row = m_host.networksModel->rowAt(rows.first().row());
    if (!row || row->bestNetwork() != selected)
        return nullptr;
    return selected;
}

void SVInspectController::configureSelectedTab(int tab)
{
    if (tab == SVMainWindow::NetworkDetailsTab)
        configureNetworkDetailsTabView();
    else if (tab == SVMainWindow::AdvancedDetailsTab)
        configureAdvancedDetailsTabView();
}

void SVInspectController::configureNetworkDetailsTabView()
{
    if (!m_details)
        return;
    // The detail chart (graph 0) is redrawn before the pane is given the network, the units and
    // the scanning state.
    if (m_graphs[0].redraw)
        m_graphs[0].redraw();
    m_details->configure(inspectedNetwork(), m_host.units(), m_host.isScanning());
}

void SVInspectController::configureAdvancedDetailsTabView()
{
    if (!m_advView)
        return;
    const auto network = inspectedNetwork();
    // With no inspected network the list is empty, so the tree is cleared rather than left showing
    // the last network.
    auto elements = network ? network->informationElements() : std::vector<std::shared_ptr<SVInfoElement>>{};
    const double size = m_defaults.doubleForKey(SVDefaultsKey::AdvancedDetailsViewFontSize);
    // lock() returns null once the record is gone, so a gone record and "no network" compare
    // equal. Element vectors are compared pointer by pointer. For example, same network, same
    // elements and size 0 returns early; the same case with size 13 and a model at 12 rebuilds the
    // tree.
    const bool sameElements = network == m_treeNetwork.lock() && elements == m_elementModel->givenElements();
    if (sameElements && (size <= 0 || size == m_elementModel->fontSize()))
        return;

    // Keep the reader's place: the scroll position and the selected row's key.
    const int scroll = m_advView->verticalScrollBar()->value();
    // Column 0 holds the row's key; with no current row the key is empty and no row is reselected.
    const QString currentKey = m_elementModel->keyAt(m_advView->currentIndex().siblingAtColumn(0));
    m_treeNetwork = network;
    if (size > 0)
        m_elementModel->setFontSize(size);
    m_elementModel->setElements(std::move(elements));
    // Called after setElements, which replaces the model's rows, so the expanded items are applied
    // to the new rows.
    m_advView->restoreExpandedItems();
    if (!currentKey.isEmpty()) {
        // Searches the whole tree from the root, every level, and stops at the first exact key
        // match.
        const QModelIndexList found = m_elementModel->match(m_elementModel->index(0, 0), SVElementTreeModel::KeyRole,
                                                            currentKey, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            m_advView->setCurrentIndex(found.first());
    }
    // The scroll position is restored last, after the rows, their expansion and the current row
    // are back; the scroll bar clamps it to the new range.
    m_advView->verticalScrollBar()->setValue(scroll);
}

// ---- colour ----

void SVInspectController::userDidSelectColor(const QColor& color, const QString& bssid)
{
    const auto network = inspectedNetwork();
    // A colour picked for a network that is no longer inspected, or an invalid colour, is dropped,
    // so a stale colour well cannot recolour another record.
    if (!network || network->bssid() != bssid || !color.isValid())
        return;
    network->setColor(color);
    const QString key = SVDefaultsKey::UserDefinedColors;
    // Read-modify-write of the whole dictionary: the stored map is fetched, given this BSSID's
    // entry and stored again under the same key.
    m_defaults.setObject(userDefinedColorsWithColor(m_defaults.dictionaryForKey(key), network->bssid(), color), key);
    // Every view is reconfigured so that each place drawing this network picks up the new colour.
    m_host.configureAll();
}

// ---- menus ----

void SVInspectController::addValidatedAction(QAction* action, SVMenuItemInfo info, std::function<void()> handler)
{
    // info is captured by value, and the state is built afresh each time the rule runs, so the
    // rule always reads the current lists, tab and focus.
    m_validator->add(action, [this, info] { return validateMenuItem(info, menuState()); }, std::move(handler));
}

SVMenuState SVInspectController::menuState() const
{
    SVMenuState s;
    const SVNetworkList all = m_host.networks();
    const SVNetworkList filtered = m_host.filteredNetworks();
    s.hasNetworks = !all.empty();
    s.hasFilteredNetworks = !filtered.empty();
    s.hasHighlightedNetwork = std::any_of(filtered.begin(), filtered.end(),
                                          [](const auto& n) { return n && n->userHighlighted(); });
    s.selectedTab = m_host.window ? m_host.window->selectedTab() : 0;
    // Only tabs 0 and 1 have a timescale; the tab index doubles as the graph index. graphSpan
    // stays unset unless all three callbacks are present.
    if (s.selectedTab == 0 || s.selectedTab == 1) {
        const SVGraphControls& g = m_graphs[s.selectedTab];
        if (g.timescale && g.minTimescale && g.maxTimescale)
            s.graphSpan = SVMenuState::Span{g.timescale(), g.minTimescale(), g.maxTimescale()};
    }
    // With no answer installed, the window counts as having nothing unsaved.
    s.hasUnsavedResults = m_hasUnsavedResults && m_hasUnsavedResults();
    // Only the focus fields are taken from focusState; every other field it fills is ignored here.
    const SVMenuState focused = focusState();
    s.firstResponder = focused.firstResponder;
    s.hasSelectedRows = focused.hasSelectedRows;
    return s;
}

SVMenuState SVInspectController::focusState() const
{
    SVMenuState s;
    QWidget* focus = QApplication::focusWidget();
    // Tested in order: sidebar or anything inside it, then the element tree or anything inside it,
    // then the table itself only. Focus anywhere else leaves the default first responder.
    if (focus && m_host.sideView && (focus == m_host.sideView || m_host.sideView->isAncestorOf(focus)))
        s.firstResponder = SVFirstResponder::Sidebar;
    else if (focus && m_advView && (focus == m_advView || m_advView->isAncestorOf(focus)))
        s.firstResponder = SVFirstResponder::ElementOutline;
    else if (focus && focus == networksView())
        s.firstResponder = SVFirstResponder::NetworksOutline;
    QTreeView* table = networksView();
    s.hasSelectedRows = table && table->selectionModel() && table->selectionModel()->hasSelection();
    return s;
}

QAction* SVInspectController::metricAction(int tag) const
{
    // QList::value returns null outside the list: 3001 gives index 0, and 3004 or 3000 give null.
    return m_metricActions.value(tag - 3001);
}

QAction* SVInspectController::timescaleAction(int tag) const
{
    return m_timescaleActions.value(tag - 4001);
}

void SVInspectController::addViewMenuItems(QMenu* view)
{
    m_validator->watch(view);
    view->addSeparator();
    QMenu* graph = view->addMenu(tr("Graph"));
    m_validator->watch(graph);
    const QStringList metricTitles = {tr("Signal"), tr("Signal and Noise"), tr("Signal-to-Noise Ratio")};
    for (int i = 0; i < metricTitles.size(); ++i) {
        // Tags 3001 to 3003 stand for metrics 0 to 2; onViewGraph subtracts 3001 again.
        const int tag = 3001 + i;
        QAction* a = graph->addAction(metricTitles[i]);
        a->setData(tag);
        a->setCheckable(true);
        addValidatedAction(a, {SVMenuCommand::ViewGraph, tag, {}, false, false}, [this, tag] { onViewGraph(tag); });
        m_metricActions << a;
    }
    QMenu* timescale = view->addMenu(tr("Timescale"));
    m_validator->watch(timescale);
    const QStringList spanTitles = {tr("Longer Span"), tr("Shorter Span")};
    // The text size's keys with Alt added. Not with Shift: Ctrl+Shift on the
    // "=" key types Ctrl++, the text size's own key, on most keyboards.
    const QKeySequence spanKeys[] = {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus),
                                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal)};
    for (int i = 0; i < spanTitles.size(); ++i) {
        // 4001 (Longer Span) magnifies by +0.2 and 4002 (Shorter Span) by -0.2 in onViewTimescale.
        const int tag = 4001 + i;
        QAction* a = timescale->addAction(spanTitles[i]);
        a->setData(tag);
        // spanKeys follows spanTitles' order: Ctrl+Alt+Minus for the longer span, Ctrl+Alt+Equal
        // for the shorter.
        a->setShortcut(spanKeys[i]);
        addValidatedAction(a, {SVMenuCommand::ViewTimescale, tag, {}, false, false},
                           [this, tag] { onViewTimescale(tag); });
        m_timescaleActions << a;
    }
    // Bound to its setting: the check shows the setting whenever the menu opens.
    QAction* labels = view->addAction(tr("Show Network Labels"));
    labels->setObjectName(QStringLiteral("showNetworkLabelMenuItem"));
    labels->setCheckable(true);
    m_showNetworkLabelAction = labels;
    auto syncLabels = [this, labels] {
        labels->setChecked(m_defaults.boolForKey(SVDefaultsKey::ShowNetworkLabel));
    };
    syncLabels();
    // The connection's context is the action, so it is dropped if the action is destroyed before
    // the menu.
    connect(view, &QMenu::aboutToShow, labels, syncLabels);
    // A default SVMenuItemInfo, so the rule decides with no particular command.
    addValidatedAction(labels, {}, [this] { onViewShowNetworkLabel(); });
    // Networks are organised one way only; its command stays out of sight.
    QAction* organize = view->addAction(tr("Organize Networks by Name"));
    organize->setVisible(false);
    addValidatedAction(organize, {}, [this] { onViewOrganizeNetworksBy(); });
    // Gives the new View > Graph actions, and the pop-up, the checks for the current metric.
    syncMetricChecks();
}

void SVInspectController::buildHelpMenu(QMenu* help)
{
    m_validator->watch(help);
    addValidatedAction(help->addAction(tr("Skyvane Support")), {}, [this] { openHelpPage(SVHelpPages::Support); });
    addValidatedAction(help->addAction(tr("Skyvane on Twitter")), {}, [this] { openHelpPage(SVHelpPages::Twitter); });
    addValidatedAction(help->addAction(tr("Skyvane on Facebook")), {}, [this] { openHelpPage(SVHelpPages::Facebook); });
    help->addSeparator();
    addValidatedAction(help->addAction(tr("Acknowledgments")), {}, [this] { onHelpAcknowledgments(); });
    QAction* updates = help->addAction(tr("Check for Updates..."));
    // Menu roles let Qt move these items where the platform expects them, for example into the
    // application menu on macOS.
    updates->setMenuRole(QAction::ApplicationSpecificRole);
    addValidatedAction(updates, {}, [this] { checkForUpdates(); });
    help->addSeparator();
    QAction* about = help->addAction(tr("About Skyvane"));
    about->setMenuRole(QAction::AboutRole);
    addValidatedAction(about, {}, [this] { onAbout(); });
}

void SVInspectController::syncMetricChecks()
{
    // Exactly one action, the one at index m_metric, ends up checked.
    for (int i = 0; i < m_metricActions.size(); ++i)
        m_metricActions[i]->setChecked(i == m_metric);
    if (m_metricPopUp)
        m_metricPopUp->setCurrentIndex(m_metric);
}

void SVInspectController::applyMetricToChart()
{
    // SNR is drawn in place of the signal; noise only beside it.
    if (m_graphs[0].setDrawing)
        m_graphs[0].setDrawing(m_metric != 2, m_metric == 1);
}

void SVInspectController::userDidSelectMetric(int index)
{
    // Indexes outside 0 to 2, such as -1, are ignored, leaving the metric, the checks and the
    // chart unchanged.
    if (index < 0 || index > 2)
        return;
    m_metric = index;
    applyMetricToChart();
    syncMetricChecks();
    if (m_graphs[0].redraw)
        m_graphs[0].redraw();
}

void SVInspectController::onViewGraph(int tag)
{
    if (tag < 3001 || tag > 3003)
        return;
    // For example, tag 3002 becomes index 1, signal with noise.
    userDidSelectMetric(tag - 3001);
}

void SVInspectController::onViewTimescale(int tag)
{
    // Any other tag gives 0.0 and does nothing.
    const double delta = tag == 4001 ? 0.2 : tag == 4002 ? -0.2 : 0.0;
    if (delta == 0.0 || !m_host.window)
        return;
    const int tab = m_host.window->selectedTab();
    // Only the detail chart's and signal graph's tabs magnify; on any other tab the command has no
    // effect.
    if ((tab == 0 || tab == 1) && m_graphs[tab].magnifyWithMagnification)
        m_graphs[tab].magnifyWithMagnification(delta);
}

void SVInspectController::onViewOrganizeNetworksBy()
{
    // Always stores 0, then sorts, filters and reconfigures everything.
    m_defaults.setInteger(0, SVDefaultsKey::OrganizeNetworksBy);
    m_host.refilter();
    m_host.configureAll();
}

void SVInspectController::onViewShowNetworkLabel()
{
    const QString key = SVDefaultsKey::ShowNetworkLabel;
    // The new value is the inverse of the stored setting, not of the action's check, so the two
    // cannot drift apart.
    const bool on = !m_defaults.boolForKey(key);
    m_defaults.setBool(on, key);
    if (m_showNetworkLabelAction)
        m_showNetworkLabelAction->setChecked(on);
    // Only the spectrum is reconfigured; the other graphs do not draw these labels.
    m_host.configureSpectrum();
}

void SVInspectController::setGraphControls(int tab, SVGraphControls controls)
{
    // Only slots 0 to 2 exist in m_graphs; other tabs are ignored.
    if (tab < 0 || tab > 2)
        return;
    m_graphs[tab] = std::move(controls);
    // The detail chart receives the current metric as soon as it is joined, whatever the metric
    // was set to before.
    if (tab == 0)
        applyMetricToChart();
}

// ---- preference callbacks ----

bool SVInspectController::isNetworkColumnShown(const QString& identifier) const
{
    QTreeView* table = networksView();
    const int column = networkColumnIndex(identifier);
    // An unknown identifier gives -1 and reads as hidden, as does an index past the header's last
    // section.
    return table && column >= 0 && column < table->header()->count() && !table->header()->isSectionHidden(column);
}

void SVInspectController::userDidToggleColumnState(const QString& identifier)
{
    // Identifiers other than these two are ignored.
    if (identifier == u"ANNOTATIONS")
        toggleDisplayAnnotations();
    else if (identifier == u"DEVICE_NAME")
        toggleDisplayDeviceName();
}

void SVInspectController::toggleDisplayAnnotations()
{
    const bool shown = isNetworkColumnShown(QStringLiteral("ANNOTATIONS"))
                       && m_defaults.boolForKey(SVDefaultsKey::DisplayAnnotations);
    // Only the signal graph and the spectrum show annotations; the detail chart is left alone.
    for (int tab : {1, 2}) {
        if (m_graphs[tab].setShowsAnnotations)
            m_graphs[tab].setShowsAnnotations(shown);
        if (m_graphs[tab].redraw)
            m_graphs[tab].redraw();
    }
}

void SVInspectController::toggleDisplayDeviceName()
{
    const bool shown = isNetworkColumnShown(QStringLiteral("DEVICE_NAME"));
    for (int tab : {1, 2})
        if (m_graphs[tab].setShowsDeviceNames)
            m_graphs[tab].setShowsDeviceNames(shown);
    // Unlike annotations, nothing is redrawn directly; the host reconfigures the selected tab.
    m_host.configureSelectedTab();
}

// ---- help ----

void SVInspectController::openHelpPage(const QUrl& page)
{
    // The opener's return value is ignored; a page that fails to open gives no message.
    urlOpener()(page);
}

void SVInspectController::onHelpAcknowledgments()
{
    // Parented to the window; deleted as soon as the modal run returns.
    auto* alert = new SVAlert(m_host.window);
    alert->setAlertStyle(SVAlert::Style::Informational);
    alert->setMessageText(tr("Acknowledgments"));
    alert->setInformativeText(tr("Portions of this software may utilize the following copyrighted material, the use "
                                 "of which is hereby acknowledged."));
    alert->addButtonWithTitle(tr("OK"));
    auto* text = new QTextEdit;
    text->setReadOnly(true);
    text->setHtml(QString::fromUtf8(kAcknowledgments));
    // A fixed 300 by 100 box with no horizontal bar, so the text wraps and scrolls vertically as
    // needed.
    text->setFixedSize(300, 100);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    alert->setAccessoryView(text);
    alert->runModal();
    delete alert;
}

void SVInspectController::onAbout()
{
    QMessageBox::about(m_host.window, tr("About Skyvane"),
                       tr("<b>Skyvane</b> %1<br>Surveys the Wi-Fi networks around this computer.")
                           .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
}

void SVInspectController::checkForUpdates()
{
    // The window is passed so the update check has a window to show itself against.
    SVUpdater::sharedUpdater().checkForUpdates(m_host.window);
}
