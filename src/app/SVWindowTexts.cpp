/*
 * Builds the main window's display strings from plain values, each translated under the
 * "SVWindowTexts" context. stateInfoText picks one of four status forms: scanning, not scanning,
 * clipboard data or a file. Only the first two go on to add the interface and its association to
 * the title.
 */
#include "app/SVWindowTexts.h"

#include "platform/wlan/CWChannel.h"
#include "views/SVPlainText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SVWindowTexts", text);
}

} // namespace

// "b" is tested before "c", so a version holding both letters counts as Beta.
QString preReleaseName(const QString& shortVersion)
{
    const QString v = shortVersion.toLower();
    if (v.contains(QLatin1Char('b')))
        return tr("Beta");
    if (v.contains(QLatin1Char('c')))
        return tr("Release Candidate");
    return QString();
}

QString windowTitleText(const QString& title, const QString& preRelease, bool scanning)
{
    QString text = preRelease.isEmpty() ? title
                                        : tr("%1 (%2 - For Testing Purposes Only)").arg(title, preRelease);
    if (scanning)
        text = QStringLiteral("%1 - %2").arg(text, tr("Scanning"));
    return text;
}

QString preReleaseNoticeText(const QString& preRelease)
{
    // The pre-release name is lowered to fit mid-sentence; "Beta" becomes "beta".
    return tr("This is a %1 version of %2.").arg(preRelease.toLower(), QStringLiteral("Skyvane"));
}

QString leftFooterText(qint64 found, qint64 displayed)
{
    // Adding 0.5 before truncating rounds halves up: 2 displayed of 3 found gives 66.67 + 0.5 =
    // 67.17, which becomes 67. With nothing found, the percent is 0 and no division happens.
    const qint64 percent = found > 0 ? qint64(std::trunc(double(displayed) * 100.0 / double(found) + 0.5)) : 0;
    return tr("Networks Found: %1, Displayed: %2 (%3%)").arg(found).arg(displayed).arg(percent);
}

QString informationElementsFooterText(qint64 count, qint64 bytes)
{
    if (count <= 0)
        return QString();
    return tr("Information Elements: %1 (%2 bytes)").arg(count).arg(bytes);
}

QString dataFromClipboardTitle()
{
    return tr("Data from Clipboard");
}

SVStateInfo stateInfoText(const SVStateInfoInput& in)
{
    SVStateInfo info;
    QString status;
    bool details = true;
    if (in.scanning) {
        status = tr("Scanning");
    } else if (!in.showsDocument) {
        status = tr("Not scanning");
    } else if (in.windowTitle == dataFromClipboardTitle()) {
        status = in.windowTitle;
        details = false;
    } else {
        // The status shows only the file name, while the full path goes to the tool tip.
        status = tr("File: %1").arg(sv::isolatedText(QFileInfo(in.windowTitle).fileName()));
        info.toolTip = sv::shownText(in.windowTitle);
        details = false;
    }
    if (!details) {
        info.title = status;
        return info;
    }
    // Without an interface, the title stays empty.
    if (!in.hasInterface)
        return info;
    QString association = tr("Not associated");
    if (in.associated) {
        // A link on a band the list leaves out is real all the same: its
        // band is named, so the missing row does not puzzle. One pass: a
        // "%3" in the name stays the name's.
        const QString band = in.channelBand == kCWChannelBand6GHz ? QStringLiteral(" (%1)").arg(tr("6 GHz")) : QString();
        // The rate is printed with no decimals, so 866.7 Mb/s shows as 867.
        association = QStringLiteral("%1: %2, Ch %3%4, %5 MHz, %6 Mbps")
                          .arg(tr("Associated"), sv::isolatedText(in.ssid), QString::number(in.channel), band,
                               QString::number(in.channelWidthMHz), QString::number(in.transmitRate, 'f', 0));
    }
    info.title = QStringLiteral("%1: %2  |  %3").arg(in.interfaceName, status, association);
    return info;
}
