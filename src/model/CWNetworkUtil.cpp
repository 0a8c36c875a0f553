/*
 * Turns one scanned network into a map keyed by SVScanKey values, which the scan engine collects
 * as a pass's results.
 */
#include "model/CWNetworkUtil.h"
#include "model/SVNetworkDigest.h"

#include <limits>

namespace CWNetworkUtil {

QVariantMap dictionary(const CWNetwork& network)
{
    QVariantMap d;
    d.insert(SVScanKey::Bssid, network.bssid());
    d.insert(SVScanKey::ChannelNumber, network.wlanChannel().channelNumber());
    // A null SSID or null information-element data leaves that key out of the map, rather than
    // storing an empty value.
    if (!network.ssid().isNull())
        d.insert(SVScanKey::Ssid, network.ssid());
    d.insert(SVScanKey::RssiValue, network.rssiValue());
    d.insert(SVScanKey::NoiseMeasurement, network.noiseMeasurement());
    if (!network.informationElementData().isNull())
        d.insert(SVScanKey::InformationElementData, network.informationElementData());
    d.insert(SVScanKey::Ibss, network.ibss());
    d.insert(SVScanKey::BeaconInterval, network.beaconInterval());
    d.insert(SVScanKey::PhyMode, 0);
    // WEP support is the only check made, so any other network gets SecurityUnknown.
    d.insert(SVScanKey::SecurityMode,
             network.supportsSecurity(kCWSecurityWEP) ? qint64(SecurityWEP) : qint64(SecurityUnknown));
    return d;
}

} // namespace CWNetworkUtil
