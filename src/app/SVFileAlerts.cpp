/*
 * Shows warnings about files the application relies on. Save failures and successes arrive as
 * notifications, while start-up read and install problems are reported by direct calls. A failing
 * path stays in m_failing until a success notification removes it, so it is reported once per
 * failing stretch; each start-up report has its own flag, so it is said at most once per run.
 * Every report goes through show, which logs instead when unattended, runs a modal alert while
 * terminating or when no window is visible, and otherwise opens a sheet on the window.
 */
#include "app/SVFileAlerts.h"

#include "app/SVAlert.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "views/SVPlainText.h"

#include <QFileInfo>

SVFileAlerts::SVFileAlerts(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    auto& center = sv::NotificationCenter::defaultCenter();
    // Both observers are delivered on the main thread and tied to this object; their observations
    // are kept in m_observations for this object's lifetime.
    m_observations.push_back(center.addObserver(
        sv::FileSaveDidFailNotification,
        [this](const sv::Notification& n) {
            saveDidFail(n.userInfo.value(QStringLiteral("path")).toString(),
                        n.userInfo.value(QStringLiteral("reason")).toString());
        },
        sv::NotificationCenter::Delivery::MainThread, this));
    // A successful save removes the path from m_failing, so its next failure is reported again.
    m_observations.push_back(center.addObserver(
        sv::FileSaveDidSucceedNotification,
        [this](const sv::Notification& n) { m_failing.remove(n.userInfo.value(QStringLiteral("path")).toString()); },
        sv::NotificationCenter::Delivery::MainThread, this));
}

SVFileAlerts::~SVFileAlerts() = default;

void SVFileAlerts::saveDidFail(const QString& path, const QString& reason)
{
    // A failing disk fails every save after an edit: one alert is enough.
    if (m_failing.contains(path))
        return;
    m_failing.insert(path);
    // Only the file name is shown, passed through isolatedText before it is placed in the message.
    show(tr("Unable to save \"%1\".").arg(sv::isolatedText(QFileInfo(path).fileName())), reason);
}

void SVFileAlerts::reportAnnotationsReadError(const QString& error)
{
    if (error.isEmpty() || m_readErrorReported)
        return;
    m_readErrorReported = true;
    show(tr("The annotations could not be read."),
         error + QLatin1Char('\n')
             + tr("The file is left as it is. Annotations made now are kept and saved once it can be read."));
}

void SVFileAlerts::reportSettingsReadProblem(const QString& readError, const QString& setAsideFile)
{
    // Nothing is said when both are empty. When both are set, only the read error is shown,
    // because the early return skips the set-aside message.
    if ((readError.isEmpty() && setAsideFile.isEmpty()) || m_settingsProblemReported)
        return;
    m_settingsProblemReported = true;
    if (!readError.isEmpty()) {
        show(tr("The settings could not be read."),
             readError + QLatin1Char('\n')
                 + tr("The file is left as it is. Settings changed now are kept and saved into it once it can be "
                      "read."));
        return;
    }
    show(tr("Some lines of the settings could not be read."),
         tr("The settings that could be read are used. Lines that are no settings, comments among them, are left "
            "out when the settings are next saved; the file as it was is kept as \"%1\".")
             .arg(sv::isolatedText(QFileInfo(setAsideFile).fileName())));
}

void SVFileAlerts::reportAnnotationsMovedAside(const QString& aside)
{
    if (aside.isEmpty() || m_movedAsideReported)
        return;
    m_movedAsideReported = true;
    show(tr("The annotations could not be read."),
         tr("The annotations file is damaged. It was moved to \"%1\", where it is kept as it was; "
            "the annotations start empty.")
             .arg(sv::isolatedText(aside)));
}

void SVFileAlerts::reportVendorDatabaseInstallError(const QString& error, const QString& folder)
{
    if (error.isEmpty() || m_vendorDatabaseReported)
        return;
    m_vendorDatabaseReported = true;
    show(tr("The vendor database could not be installed."),
         error + QLatin1Char('\n')
             + tr("Vendor names are not shown until the folder \"%1\" can be written to.").arg(folder));
}

void SVFileAlerts::show(const QString& message, const QString& information)
{
    if (m_unattended) {
        qCWarning(lcSkyvane).noquote() << message << information;
        return;
    }
    auto* alert = new SVAlert(m_window);
    alert->setAlertStyle(SVAlert::Style::Warning);
    alert->setTextFormat(Qt::PlainText); // file names and system reasons are text
    alert->setMessageText(message);
    alert->setInformativeText(information);
    alert->addButtonWithTitle(tr("OK"));
    // The alert runs modally when quitting, when the window is gone (the QPointer is then null) or
    // when it is hidden, and is deleted as soon as it returns. A sheet's alert keeps the window as
    // its parent.
    if (m_terminating || !m_window || !m_window->isVisible()) {
        alert->runModal();
        delete alert;
    } else {
        alert->beginSheetModalForWindow(m_window, [](int) {});
    }
}
