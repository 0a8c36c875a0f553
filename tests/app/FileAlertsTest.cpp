/*
 * Checks the alerts the window raises for failed file saves, unreadable settings and annotations,
 * and a vendor database that could not be installed: what each says and that it is told once.
 * Shown installs an alert responder that records each alert as "message | informative text" and
 * removes it again on destruction, so every test creates it before its SVFileAlerts. Saves are
 * reported through sv::postFileSaveResult, where an empty reason means success; read and install
 * problems go to the report methods directly.
 */
#include "app/SVAlert.h"
#include "app/SVFileAlerts.h"
#include "platform/FileWriter.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Shown {
    QStringList alerts; // message, then informative text
    Shown()
    {
        SVAlert::setAutomaticResponder([this](const SVAlert& alert) {
            alerts << alert.messageText() + " | " + alert.informativeText();
            return SVAlert::FirstButtonReturn;
        });
    }
    // An empty responder is installed on destruction so no later alert is answered by a lambda
    // holding this destroyed object.
    ~Shown() { SVAlert::setAutomaticResponder({}); }
};

} // namespace

TEST(FileAlerts, AFailedSaveIsToldOnceUntilASaveOfThatFileSucceeds)
{
    Shown shown;
    QWidget window;
    SVFileAlerts alerts(&window);
    const QString reason = "Cannot write \"/home/u/.local/share/Skyvane/annotations.plist\": No space left on device";
    sv::postFileSaveResult("/home/u/.local/share/Skyvane/annotations.plist", reason);
    // The same failure posted twice raises one alert.
    sv::postFileSaveResult("/home/u/.local/share/Skyvane/annotations.plist", reason);
    ASSERT_EQ(shown.alerts.size(), 1);
    // The alert names only the file name, set between two marks, with the reason as informative
    // text.
    EXPECT_EQ(shown.alerts[0], "Unable to save \"\u2068annotations.plist\u2069\". | " + reason);

    // Another file has its own alert; a success clears only its own file.
    sv::postFileSaveResult("/home/u/.config/Skyvane/Skyvane.conf", "Cannot sync: Input/output error");
    EXPECT_EQ(shown.alerts.size(), 2);
    // An empty reason is a success: it drops annotations.plist from the failing set and leaves
    // only the settings file.
    sv::postFileSaveResult("/home/u/.local/share/Skyvane/annotations.plist", QString());
    EXPECT_EQ(alerts.failingFiles(), QSet<QString>{"/home/u/.config/Skyvane/Skyvane.conf"});
    // After that success the same failure is told again.
    sv::postFileSaveResult("/home/u/.local/share/Skyvane/annotations.plist", reason);
    EXPECT_EQ(shown.alerts.size(), 3);

    // An empty read error raises nothing; the same error reported twice raises a single alert.
    alerts.reportAnnotationsReadError(QString());
    EXPECT_EQ(shown.alerts.size(), 3);
    alerts.reportAnnotationsReadError("Cannot read \"a.plist\": Permission denied");
    alerts.reportAnnotationsReadError("Cannot read \"a.plist\": Permission denied");
    ASSERT_EQ(shown.alerts.size(), 4);
    EXPECT_TRUE(shown.alerts[3].startsWith("The annotations could not be read. | Cannot read \"a.plist\": Permission denied"));
}

TEST(FileAlerts, ASettingsFileThatCouldNotBeReadIsToldOnce)
{
    // Each case gives a read error and a set-aside path; `told` is null when no alert is expected.
    struct Case {
        const char* readError;
        const char* setAside;
        const char* told; // message, then the start of the informative text
    } cases[] = {
        {"", "", nullptr},
        {"Cannot read \"/h/.config/Skyvane/Skyvane.conf\": Permission denied", "",
         "The settings could not be read. | Cannot read \"/h/.config/Skyvane/Skyvane.conf\": Permission denied\n"
         "The file is left as it is."},
        {"", "/h/.config/Skyvane/Skyvane.conf.corrupt",
         "Some lines of the settings could not be read. | The settings that could be read are used."},
    };
    // A fresh recorder and SVFileAlerts per case, so "once" is counted per object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told ? c.told : "nothing");
        Shown shown;
        QWidget window;
        SVFileAlerts alerts(&window);
        // Reported twice, yet at most one alert may appear.
        alerts.reportSettingsReadProblem(c.readError, c.setAside);
        alerts.reportSettingsReadProblem(c.readError, c.setAside);
        if (!c.told) {
            EXPECT_TRUE(shown.alerts.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.alerts.size(), 1);
        EXPECT_TRUE(shown.alerts[0].startsWith(c.told)) << shown.alerts[0].toStdString();
        // True for a non-empty set-aside path; then only that file's name, not its folder, is
        // expected in the text.
        if (*c.setAside) {
            EXPECT_TRUE(shown.alerts[0].contains("\"\u2068Skyvane.conf.corrupt\u2069\""))
                << shown.alerts[0].toStdString();
        }
    }
}

TEST(FileAlerts, ADamagedAnnotationsFileSetAsideIsToldWithItsPlace)
{
    Shown shown;
    QWidget window;
    SVFileAlerts alerts(&window);
    // An empty path raises nothing.
    alerts.reportAnnotationsMovedAside(QString());
    EXPECT_TRUE(shown.alerts.isEmpty());
    alerts.reportAnnotationsMovedAside("/home/u/.local/share/Skyvane/annotations.plist.corrupt");
    alerts.reportAnnotationsMovedAside("/home/u/.local/share/Skyvane/annotations.plist.corrupt");
    ASSERT_EQ(shown.alerts.size(), 1);
    EXPECT_TRUE(shown.alerts[0].startsWith("The annotations could not be read. | "));
    // Unlike the settings case, the full path of the set-aside file is shown.
    EXPECT_TRUE(shown.alerts[0].contains("\"\u2068/home/u/.local/share/Skyvane/annotations.plist.corrupt\u2069\""));
}

TEST(FileAlerts, AVendorDatabaseThatCouldNotBeInstalledIsToldOncePerRun)
{
    Shown shown;
    QWidget window;
    SVFileAlerts alerts(&window);
    // An empty reason raises nothing; the repeated reason below raises one alert, whose
    // informative text adds the folder that must become writable.
    alerts.reportVendorDatabaseInstallError(QString(), "/h/.local/share/Skyvane");
    EXPECT_TRUE(shown.alerts.isEmpty());
    const QString reason = "Cannot create a file beside \"/h/.local/share/Skyvane/vendors.plist\": Read-only file system";
    alerts.reportVendorDatabaseInstallError(reason, "/h/.local/share/Skyvane");
    alerts.reportVendorDatabaseInstallError(reason, "/h/.local/share/Skyvane");
    ASSERT_EQ(shown.alerts.size(), 1);
    EXPECT_EQ(shown.alerts[0], "The vendor database could not be installed. | " + reason
                                   + "\nVendor names are not shown until the folder \"/h/.local/share/Skyvane\" can be "
                                     "written to.");
}
