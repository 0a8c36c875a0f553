// The preferences window: made on first use with its three panes, whose
// changes reach the controller through the panes' delegate operations.

#include "app/AppDelegate.h"
#include "app/SVResultsController.h"

#include "app/SVMainWindow.h"
#include "app/SVPreferencesPanes.h"
#include "platform/UserDefaults.h"

// The panes are built on the first call only; later calls reuse them. An empty identifier leaves
// whichever pane was showing.
void AppDelegate::showPreferencesWithIdentifier(const QString& identifier)
{
    if (!m_preferences) {
        SVPreferencesHost host;
        host.networksView = networksView();
        host.valuesDidChange = [this] { valuesDidChange(); };
        host.userDidToggleColumnState = [this](const QString& identifier) { userDidToggleColumnState(identifier); };
        host.toggleHideDFSChannels = [this] { toggleHideDFSChannels(); };
        host.toggleHideChannelGraphs = [this] { toggleHideChannelGraphs(); };
        // Host callbacks send the panes' changes back to this controller. The move below puts the
        // window's middle on the main window's centre line and its top a third of the main
        // window's height above that centre.
        m_preferences = std::make_unique<SVPreferencesPanes>(std::move(host), m_defaults);
        // Until the user places it, it opens over the main window.
        if (!m_defaults.hasStoredValue(MASPreferencesWindowController::FrameTopLeftKey) && m_window)
            m_preferences->window.move(m_window->geometry().center()
                                       - QPoint(m_preferences->window.width() / 2, m_window->height() / 3));
    }
    if (!identifier.isEmpty())
        m_preferences->window.selectControllerWithIdentifier(identifier);
    m_preferences->window.show();
    m_preferences->window.raise();
    m_preferences->window.activateWindow();
}

MASPreferencesWindowController* AppDelegate::preferencesWindow() const
{
    return m_preferences ? &m_preferences->window : nullptr;
}

void AppDelegate::closePreferencesWindow()
{
    if (m_preferences)
        m_preferences->window.close();
}

// The batch stays alive across both the reload of the defaults and the filter refresh.
void AppDelegate::valuesDidChange()
{
    SVResultsController::Batch batch(*m_results);
    loadDefaults();
    m_results->refresh(SVResultsController::Refresh::Filter);
}

// Both toggles only set up the selected tab's view again.
void AppDelegate::toggleHideDFSChannels()
{
    configureSelectedTabView();
}

void AppDelegate::toggleHideChannelGraphs()
{
    configureSelectedTabView();
}
