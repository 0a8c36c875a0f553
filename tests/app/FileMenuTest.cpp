// The File menu's Save As and export items, as the menu shows them.

#include "app/AppDelegate.h"
#include "app/WindowFixture.h"
#include "app/SVMainWindow.h"
#include "model/SVDefaultsKeys.h"
#include "model/SVNetwork.h"
#include "platform/UserDefaults.h"
#include "views/SVNetworksTableModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Same order as the vector shown() returns: Save As, then All, Displayed and Selected.
const QStringList kItems = {"Save As...", "Export All Networks...", "Export Displayed Networks...",
                            "Export Selected Networks..."};

struct Window {
    Window()
    {
        auto& defaults = sv::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(SVDefaultsKey::SaveAlertSupressionButton);
        // Nothing is asked: whatever the state, the test decides what happens.
        defaults.setInteger(1, SVDefaultsKey::SaveAlertSupressionButton);
        app = sv::test::makeWindow();
        // Counts Save As panels and answers with `savePath`, which stays empty until the test sets
        // it.
        app->setSavePanelResponder([this] {
            ++savePanels;
            return savePath;
        });
        // Export panels are counted and answered empty every time, so no export runs.
        app->setFilePanelResponder([this](const QString&, const QString&) {
            ++exportPanels;
            return QString();
        });
        // Finds the File menu by its title with the mnemonic marker; `file` stays null if none
        // matches, which the test asserts.
        for (QAction* a : app->window()->menuBar()->actions())
            if (a->menu() && a->text() == "&File")
                file = a->menu();
    }
    ~Window()
    {
        sv::UserDefaults::standardUserDefaults().removeObjectForKey(SVDefaultsKey::SaveAlertSupressionButton);
        sv::test::endWindow(app);
    }
    QAction* item(const QString& text) const
    {
        for (QAction* a : file->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Which of the four items the File menu shows enabled when it opens.
    std::vector<bool> shown() const
    {
        // aboutToShow lets the menu update its items' enabled state before they are read, and
        // aboutToHide follows as on a real close.
        emit file->aboutToShow();
        std::vector<bool> out;
        // A missing item counts as disabled.
        for (const QString& text : kItems)
            out.push_back(item(text) && item(text)->isEnabled());
        emit file->aboutToHide();
        return out;
    }
    void selectFirstRow(bool select)
    {
        QItemSelectionModel* selection = app->networksView()->selectionModel();
        selection->clearSelection();
        if (select)
            selection->select(app->networksModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<AppDelegate> app;
    QMenu* file = nullptr;
    QString savePath;
    int savePanels = 0, exportPanels = 0;
};

} // namespace

TEST(FileMenu, ItemsFollowTheWindowsState)
{
    Window w;
    ASSERT_TRUE(w.file);
    for (const QString& text : kItems)
        ASSERT_TRUE(w.item(text)) << text.toStdString();

    using V = std::vector<bool>;
    // save as, all, displayed, selected
    EXPECT_EQ(w.shown(), (V{false, false, false, false})) << "empty";
    // Between menus the items stay enabled for their keys; the command
    // itself asks the rule again and does nothing.
    w.item("Save As...")->trigger();
    // Before launch there are no networks, so all four items show disabled, and triggering two of
    // them opens no panel.
    w.item("Export All Networks...")->trigger();
    EXPECT_EQ(w.savePanels + w.exportPanels, 0);

    w.app->applicationWillFinishLaunching();
    // Waits up to 60 seconds for at least three networks while scanning goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.app->networks().size() >= 3; }, 60000));
    ASSERT_TRUE(w.app->isScanning());
    w.selectFirstRow(false);
    // Selected is enabled only while a row is selected.
    EXPECT_EQ(w.shown(), (V{true, true, true, false})) << "scanning";
    w.selectFirstRow(true);
    EXPECT_EQ(w.shown(), (V{true, true, true, true})) << "scanning, a row selected";

    w.app->onScanStop(AppDelegate::StopTag);
    ASSERT_FALSE(w.app->isScanning());
    EXPECT_EQ(w.shown(), (V{true, true, true, true})) << "stopped with results";
    w.app->onFilter("zzzz-no-such-name");
    ASSERT_TRUE(w.app->filteredNetworks().isEmpty());
    // With nothing displayed, Displayed and Selected are disabled while Save As and All stay
    // enabled.
    EXPECT_EQ(w.shown(), (V{true, true, false, false})) << "stopped, nothing displayed";
    w.app->onFilter("");

    QTemporaryDir dir;
    w.savePath = dir.filePath("survey.skyvane");
    w.item("Save As...")->trigger();
    EXPECT_EQ(w.savePanels, 1);
    // Saving goes on after the command returns; the wait ends when it has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.app->isSaving(); }, 60000));
    ASSERT_FALSE(w.app->hasUnsavedResults());
    // Once saved, the results are a shown document, so Save As is disabled.
    EXPECT_EQ(w.shown(), (V{false, true, true, false})) << "a shown document";
    w.item("Save As...")->trigger();
    EXPECT_EQ(w.savePanels, 1) << "a shown document is not saved again";
}
