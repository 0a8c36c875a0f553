/*
 * Builds the three preference panes and the window that shows them, and acts as the delegate of
 * all three, passing each pane callback on to the matching function in SVPreferencesHost. The
 * members are constructed in declaration order, so the panes exist before the window takes their
 * addresses. They are destroyed in reverse order, so the window goes before the panes it points
 * to.
 */
#pragma once

#include "preferences/AdvancedPrefsViewController.h"
#include "preferences/ColumnsPrefsViewController.h"
#include "preferences/GeneralPrefsViewController.h"
#include "preferences/MASPreferencesWindowController.h"

#include <QTreeView>

#include <functional>

// What the panes ask of the window.
struct SVPreferencesHost {
    QTreeView* networksView = nullptr;
    std::function<void()> valuesDidChange;
    std::function<void(const QString& identifier)> userDidToggleColumnState;
    std::function<void()> toggleHideDFSChannels;
    std::function<void()> toggleHideChannelGraphs;
};

// The panes' delegate: forwards each operation to the window.
class SVPreferencesPanes final : public GeneralPrefsViewControllerDelegate,
                                 public ColumnsPrefsViewControllerDelegate,
                                 public AdvancedPrefsViewControllerDelegate {
public:
    // The delegates are set in the body rather than in the initialiser list, once every member
    // exists; the columns pane also receives the host's table view.
    SVPreferencesPanes(SVPreferencesHost host, sv::UserDefaults& defaults)
        : owner(std::move(host)),
          general(defaults),
          columns(defaults),
          advanced(defaults),
          window({&general, &columns, &advanced}, QString(), defaults)
    {
        general.setDelegate(this);
        columns.setDelegate(this);
        columns.setNetworksView(owner.networksView);
        advanced.setDelegate(this);
        window.setObjectName(QStringLiteral("preferencesWindow"));
    }
    ~SVPreferencesPanes() override
    {
        // The window gives the panes back before they go.
        window.setSelectedViewController(nullptr);
    }

    // Each forward calls the host's std::function without checking it, so every member of
    // SVPreferencesHost must be set; calling an empty one throws std::bad_function_call.
    void valuesDidChange(GeneralPrefsViewController*) override { owner.valuesDidChange(); }
    void userDidToggleColumnState(const QString& identifier) override { owner.userDidToggleColumnState(identifier); }
    // The checkbox joins the column in deciding, which the controller reads again.
    void toggleDisplayAnnotations(bool) override { owner.userDidToggleColumnState(QStringLiteral("ANNOTATIONS")); }
    void toggleHideDFSChannels() override { owner.toggleHideDFSChannels(); }
    void toggleHideChannelGraphs() override { owner.toggleHideChannelGraphs(); }

    SVPreferencesHost owner;
    GeneralPrefsViewController general;
    ColumnsPrefsViewController columns;
    AdvancedPrefsViewController advanced;
    MASPreferencesWindowController window;
};
