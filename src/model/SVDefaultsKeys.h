/*
 * Names the keys under which settings are stored, one QString constant per key, so every layer
 * reads and writes a setting under the same spelling. Each value equals its constant's name, with
 * one exception at the end whose stored key begins in lowercase. A blank line splits the keys into
 * two groups: the upper group gets a registered default, the lower one does not, so code reading a
 * lower-group key has to treat an absent value as off, zero or empty.
 */
#pragma once

#include <QString>

// Every settings key, for every layer. The first group is registered by
// loadDefaults (app/SVDefaults); the second never is, so a missing value
// reads as NO, 0 or empty until first written.
namespace SVDefaultsKey {
// Being inline (C++17), each constant has one definition shared by every translation unit that
// includes this header, not a copy per file; the registered group runs from here to
// ShowNetworkLabel.
inline const QString Sensitivity = QStringLiteral("Sensitivity");
inline const QString Units = QStringLiteral("Units");
inline const QString ShowAdHoc = QStringLiteral("ShowAdHoc");
inline const QString ShowSecure = QStringLiteral("ShowSecure");
inline const QString AutoScan = QStringLiteral("AutoScan");
inline const QString DeleteIfNotSeen = QStringLiteral("DeleteIfNotSeen");
inline const QString MaxElapsedTimeNotSeen = QStringLiteral("MaxElapsedTimeNotSeen");
inline const QString HighlightAssociatedNetwork = QStringLiteral("HighlightAssociatedNetwork");
inline const QString Metric = QStringLiteral("Metric");
inline const QString SignalStrengthViewTimescale = QStringLiteral("SignalStrengthViewTimescale");
inline const QString NetworkSignalStrengthViewTimescale = QStringLiteral("NetworkSignalStrengthViewTimescale");
inline const QString QuickFilterSelectedItem = QStringLiteral("QuickFilterSelectedItem");
inline const QString FilterString = QStringLiteral("FilterString");
inline const QString SaveAlertSupressionButton = QStringLiteral("SaveAlertSupressionButton");
inline const QString UpdateAlertSuppressionButton = QStringLiteral("UpdateAlertSuppressionButton");
inline const QString SelectedScanInterval = QStringLiteral("SelectedScanInterval");
inline const QString HideDFSChannels = QStringLiteral("HideDFSChannels");
inline const QString HideChannelGraphs = QStringLiteral("HideChannelGraphs");
inline const QString NetworksViewFontSize = QStringLiteral("NetworksViewFontSize");
inline const QString AdvancedDetailsViewFontSize = QStringLiteral("AdvancedDetailsViewFontSize");
inline const QString SideViewFontSize = QStringLiteral("SideViewFontSize");
inline const QString ShowNetworkLabel = QStringLiteral("ShowNetworkLabel");

// From here on no default is registered, so a read before the first write yields the type's empty
// value; a key that needs another starting value has to be registered by loadDefaults like the
// keys above.
inline const QString InterfaceName = QStringLiteral("InterfaceName");
inline const QString RanOnce = QStringLiteral("RanOnce");
inline const QString WindowFrame = QStringLiteral("WindowFrame");
inline const QString LastLaunchedVersion = QStringLiteral("LastLaunchedVersion");
inline const QString SelectedTabViewIdentifier = QStringLiteral("SelectedTabViewIdentifier");
inline const QString SideViewExpandedItems = QStringLiteral("SideViewExpandedItems");
inline const QString SignalStrengthThreshold = QStringLiteral("SignalStrengthThreshold");
inline const QString UserDefinedColors = QStringLiteral("UserDefinedColors");
inline const QString SpeakOn = QStringLiteral("SpeakOn");
inline const QString SpeakWhenOnBackground = QStringLiteral("SpeakWhenOnBackground");
inline const QString SpeakIntervalInSeconds = QStringLiteral("SpeakIntervalInSeconds");
inline const QString OrganizeNetworksBy = QStringLiteral("OrganizeNetworksBy");
inline const QString RecentFilters = QStringLiteral("RecentFilters");
inline const QString RecentDocuments = QStringLiteral("RecentDocuments");
inline const QString LastSurveyFolder = QStringLiteral("LastSurveyFolder"); // where the open and save panels start
inline const QString AutoUpdateVendorsDatabase = QStringLiteral("AutoUpdateVendorsDatabase");
inline const QString LastVendorsDatabaseCheck = QStringLiteral("LastVendorsDatabaseCheck");
inline const QString VendorsDatabaseURL = QStringLiteral("VendorsDatabaseURL"); // where updates come from; tests point it at a local server
inline const QString Annotations = QStringLiteral("Annotations");
inline const QString DisplayAnnotations = QStringLiteral("DisplayAnnotations");
// The stored string starts with a lowercase letter while the constant's name does not, so a value
// written under a capitalised literal would be a different setting.
inline const QString MoveToApplicationsFolderAlertSuppress = QStringLiteral("moveToApplicationsFolderAlertSuppress");
} // namespace SVDefaultsKey
