// Filtering, and bringing the window up to date after it.

#include "app/AppDelegate.h"
#include "views/SVColumnLayout.h"
#include "views/SVNetworksTableSetup.h"
#include "app/SVDocumentController.h"
#include "model/SVDefaultsKeys.h"
#include "app/SVInspectController.h"
#include "app/SVGraphsController.h"
#include "app/SVResultsController.h"
#include "app/SVSpeechController.h"

#include "app/SVDefaults.h"
#include "app/SVMainWindow.h"
#include "app/SVWindowTexts.h"
#include "platform/UserDefaults.h"
#include "platform/wlan/CWInterface.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVOutlineViews.h"
#include "views/SVSideViewModel.h"
#include "model/SVNetwork.h"

#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <utility>

// The injected clock is used when the options supply one; otherwise the steady clock's seconds are
// used, whose starting point is arbitrary, so only differences between readings mean anything.
double AppDelegate::filterPassClock() const
{
    if (m_options.filterPassClock)
        return m_options.filterPassClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AppDelegate::filterAndSetNetworks(const SVNetworkList& list)
{
    m_results->filterAndSetNetworks(list);
}

void AppDelegate::filteredNetworksDidSort()
{
    m_results->filteredNetworksDidSort();
}

void AppDelegate::networksSelectionDidChange()
{
    // Ignored during a reload, so selection changes made by the reload do not rewrite the
    // highlights.
    if (m_results->isReloading())
        return;
    QTreeView* view = m_window->networksView();
    QSet<const SVNetworkDelegate*> selected;
    SVNetworkRow single;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    // Rows the model cannot resolve are skipped; single ends up as the last valid selected row.
    for (const QModelIndex& index : rows) {
        if (const auto row = m_networksModel->rowAt(index.row())) {
            selected.insert(row.get());
            single = row;
        }
    }
    // Every row's best network is highlighted exactly when its row is selected; rows without a
    // best network are left alone.
    for (const auto& row : m_networksModel->rows())
        if (auto n = row->bestNetwork())
            n->setUserHighlighted(selected.contains(row.get()));
    // Only a single selected record is "the" selected network; several rows,
    // or a row standing for a group, select none.
    const auto chosen = selected.size() == 1 ? std::dynamic_pointer_cast<SVNetwork>(single) : nullptr;
    // Compared before assigning, so speech is told only when the chosen network actually changes.
    if (chosen != m_selectedNetwork)
        m_speech->selectionDidChange();
    m_selectedNetwork = chosen;
    m_graphs->selectionDidChange(!selected.isEmpty(), m_selectedNetwork);
    configureSelectedTabView();
}

void AppDelegate::prepareAndReload()
{
    m_results->refresh(SVResultsController::Refresh::Reload);
}

void AppDelegate::configureAll()
{
    m_results->refresh(SVResultsController::Refresh::Reload, true);
}

void AppDelegate::configureNetworksView()
{
    m_results->configureNetworksView();
}

void AppDelegate::configureSelectedTabView()
{
    // The footer shows the selected network's information element count and length, but only when
    // no footer notice occupies it; with no network or no elements it is cleared.
    if (!m_results->footerNoticeShown()) {
        QLabel* footer = m_window->rightFooterLbl();
        const auto network = m_selectedNetwork;
        const auto elements = network ? network->informationElements().size() : 0;
        if (elements > 0)
            footer->setText(informationElementsFooterText(qint64(elements), network->informationElementsLength()));
        else
            footer->clear();
    }
    // Only the details, signal strength and spectrum tabs are configured here; other tabs fall
    // through.
    switch (m_window->selectedTab()) {
    case SVMainWindow::NetworkDetailsTab: configureNetworkDetailsChart(); break;
    case SVMainWindow::SignalStrengthTab: configureSignalStrenghTabView(); break;
    case SVMainWindow::SpectrumTab: configureSpectrumTabView(); break;
    default: break;
    }
    m_speech->scheduleSpeak();
    if (m_inspect)
        m_inspect->configureSelectedTab(m_window->selectedTab());
}

void AppDelegate::updateStateInfo()
{
    // Called before the window exists does nothing.
    if (!m_window)
        return;
    SVStateInfoInput in;
    in.scanning = isScanning();
    // The document's own title: the window holds it marked up for Qt.
    in.windowTitle = m_documents->title().isEmpty() ? m_window->windowTitle() : m_documents->title();
    in.showsDocument = !m_documents->title().isEmpty();
    // Without a current interface, none of the interface fields are set.
    if (m_currentInterface) {
        in.hasInterface = true;
        in.interfaceName = m_currentInterface->interfaceName();
        if (m_simulated)
            in.interfaceName += tr(" (simulated)");
        // Counts as associated whenever the interface reports a non-empty BSSID.
        in.associated = !m_currentInterface->bssid().isEmpty();
        in.ssid = m_currentInterface->ssid();
        if (const auto channel = m_currentInterface->wlanChannel()) {
            in.channel = channel->channelNumber();
            in.channelBand = channel->channelBand();
            in.channelWidthMHz = channelWidthInMHz(channel->channelWidth());
        }
        in.transmitRate = m_currentInterface->transmitRate();
    }
    const SVStateInfo info = stateInfoText(in);
    m_window->toolbar().setInfoText(info.title, info.toolTip);
}

void AppDelegate::selectGraph(int index)
{
    // The one way to change tabs: the bar, the pane and the menu's check
    // marks move together.
    if (index < 0 || index >= SVMainWindow::TabCount)
        return;
    // Indices outside 0 to TabCount - 1 were rejected above, so the window, the checks and the tab
    // view stay in agreement.
    m_window->selectGraph(index);
    for (int i = 0; i < m_tabActions.size(); ++i)
        m_tabActions[i]->setChecked(i == index);
    configureSelectedTabView();
}

void AppDelegate::selectQuickFilter(int tag)
{
    // Tags with no quick filter are ignored; a valid one first clears every highlight, which
    // applyQuickFilter alone does not do.
    if (!SVQuickFilter::forTag(tag))
        return;
    for (const auto& n : networks())
        n->setUserHighlighted(false);
    applyQuickFilter(tag);
}

void AppDelegate::applyQuickFilter(int tag)
{
    const auto flags = SVQuickFilter::forTag(tag);
    if (!flags)
        return;
    // The tag is stored in the defaults and doubles as the combo box index and the Show item
    // index; the combo box is set only when it differs.
    m_results->setQuickFilter(tag, *flags);
    m_defaults.setInteger(tag, SVDefaultsKey::QuickFilterSelectedItem);
    QComboBox* popUp = m_window->toolbar().quickFilter;
    if (popUp->currentIndex() != tag)
        popUp->setCurrentIndex(tag);
    for (int i = 0; i < m_showActions.size(); ++i)
        m_showActions[i]->setChecked(i == tag);
    m_results->refresh(SVResultsController::Refresh::Filter);
}

void AppDelegate::onFilter(const QString& text)
{
    // An unchanged filter string returns false, which leaves highlights and results as they are.
    if (!m_results->setFilterString(text))
        return;
    for (const auto& n : networks())
        n->setUserHighlighted(false);
    m_results->refresh(SVResultsController::Refresh::Filter);
}

void AppDelegate::recordRecentFilter(const QString& text)
{
    // Keeps at most ten entries, newest first and with no duplicates; for example, entering "b"
    // over ["a","b","c"] gives ["b","a","c"].
    if (text.trimmed().isEmpty())
        return;
    QStringList recent = m_defaults.stringArrayForKey(SVDefaultsKey::RecentFilters);
    recent.removeAll(text);
    recent.prepend(text);
    while (recent.size() > 10)
        recent.removeLast();
    m_defaults.setObject(recent, SVDefaultsKey::RecentFilters);
    if (QCompleter* completer = m_window->toolbar().filterField->completer())
        if (auto* model = qobject_cast<QStringListModel*>(completer->model()))
            model->setStringList(recent);
}

void AppDelegate::userDidToggleColumnState(const QString& identifier)
{
    if (m_inspect)
        m_inspect->userDidToggleColumnState(identifier);
}

void AppDelegate::applyFontSizes()
{
    // Both sizes are read from the defaults, so they follow whatever changeFontSizes stored.
    m_networksModel->setFontSize(m_defaults.doubleForKey(SVDefaultsKey::NetworksViewFontSize));
    QFont side = m_sideView->font();
    side.setPointSizeF(m_defaults.doubleForKey(SVDefaultsKey::SideViewFontSize));
    m_sideView->setFont(side);
}

void AppDelegate::onViewMakeText(double delta)
{
    // The defaults change first, then listeners are notified, then both views are given the new
    // sizes, and finally everything is reconfigured.
    changeFontSizes(m_defaults, delta);
    sv::NotificationCenter::defaultCenter().post(QStringLiteral("FontSizeDidChange"));
    applyFontSizes();
    // Columns the user has not sized follow the text.
    if (m_columnAutosave)
        m_columnAutosave->followTextSize(
            startingColumnWidths(networksTableFont(m_defaults.doubleForKey(SVDefaultsKey::NetworksViewFontSize))));
    configureAll();
}

void AppDelegate::onViewShow(int tag)
{
    // Tags outside 1001 to 1004 fall back to index 0; for example, 1003 gives quick filter 2.
    const int index = (tag >= 1001 && tag <= 1004) ? tag - 1001 : 0;
    selectQuickFilter(index);
}
