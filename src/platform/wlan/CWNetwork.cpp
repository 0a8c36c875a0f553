#include "platform/wlan/CWNetwork.h"

#include "platform/DataAdditions.h"
#include "platform/wlan/WlanElements.h"

#include <algorithm>

void CWNetwork::setSsidData(const QByteArray& v)
{
    m_ssidData = v;
    // The scan dictionary's name, as documents have always stored it: none
    // for damaged bytes (the record reads its name, legibly, from the SSID
    // element); hidden networks send an empty name or one of zero bytes.
    const QString text = sv::elementText(v.first(std::min<qsizetype>(v.size(), 33)));
    m_ssid = text.isEmpty() ? QString() : text;
}

void CWNetwork::setSecurityFrom(bool privacy, const QByteArray& elements)
{
    m_privacy = privacy;
    m_wep = privacy && !sv::wlan::hasWpaOrRsn(elements);
}

bool CWNetwork::supportsSecurity(int security) const
{
    switch (security) {
    case kCWSecurityNone:
        return !m_privacy;
    case kCWSecurityWEP:
        return m_wep;
    default:
        return false;
    }
}
