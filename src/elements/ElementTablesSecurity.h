/*
 * Holds constant lookup data for the security, interworking, mesh and capability elements.
 * ValueText arrays pair a numeric code with its name. FlagItem arrays each list the bit masks of
 * one octet or word, with the way each field is described. Fields of several octets are given as
 * one FlagItem table per octet, gathered in order into FlagItems arrays, and venue types as one
 * ValueText table per group, gathered into kVenueTypes. Each is an inline constexpr variable, so
 * every file that includes the header shares one compile-time object.
 */
#pragma once

// Value texts and flag words of the security, interworking, mesh and
// capability elements, as data read by the decoders in
// ElementDecodersSecurity.cpp.

#include "elements/SVField.h"

#include <array>

namespace sv::elements::security {

// ---- Suite selectors: names by suite type, per OUI.

inline constexpr std::array<quint8, 3> kIEEE80211SuiteOUI{0x00, 0x0F, 0xAC};
// A suite selector begins with one of these two OUIs, and the comment above ties each OUI to its
// own set of suite-type names.
inline constexpr std::array<quint8, 3> kWPASuiteOUI{0x00, 0x50, 0xF2};

// Every code from 0 to 13 has an entry, code 3 included as Reserved, so each value in that range
// finds a name.
inline constexpr ValueText kIEEE80211Ciphers[] = {
    {0, "None"},
    {1, "WEP (40-bit)"},
    {2, "TKIP"},
    {3, "Reserved"},
    {4, "AES (CCM)"},
    {5, "WEP (104-bit)"},
    {6, "BIP"},
    {7, "Group addressed traffic not allowed"},
    {8, "GCMP"},
    {9, "GCMP-256"},
    {10, "CCMP-256"},
    {11, "BIP-GMAC-128"},
    {12, "BIP-GMAC-256"},
    {13, "BIP-CMAC-256"},
};

// AKM suite types of the IEEE 802.11 OUI; the WPA OUI's 1 and 2 mean the same.
enum AKMSuite : quint8 {
    // The numbering skips from 20 to 24, leaving 21 to 23 without an enumerator.
    AKMReserved = 0,
    AKM8021X = 1,
    AKMPSK = 2,
    AKMFT8021X = 3,
    AKMFTPSK = 4,
    AKM8021XSHA256 = 5,
    AKMPSKSHA256 = 6,
    AKMTDLS = 7,
    AKMSAE = 8,
    AKMFTSAE = 9,
    AKMAPPeerKey = 10,
    AKMSuiteB = 11,
    AKMSuiteB192 = 12,
    AKMFT8021XSHA384 = 13,
    AKMFILSSHA256 = 14,
    AKMFILSSHA384 = 15,
    AKMFTFILSSHA256 = 16,
    AKMFTFILSSHA384 = 17,
    AKMOWE = 18,
    AKMFTPSKSHA384 = 19,
    AKMPSKSHA384 = 20,
    // Its FT counterpart follows at 25.
    AKMSAEExtKey = 24,   // SAE with the group's own hash
    AKMFTSAEExtKey = 25,
};

// Uses the enumerators as keys and names the codes from 0 to 20.
inline constexpr ValueText kIEEE80211AKMs[] = {
    {AKMReserved, "Reserved"},
    {AKM8021X, "802.1X"},
    {AKMPSK, "PSK"},
    {AKMFT8021X, "FT over IEEE 802.1X"},
    {AKMFTPSK, "FT using PSK"},
    {AKM8021XSHA256, "802.1X (SHA256)"},
    {AKMPSKSHA256, "PSK (SHA256)"},
    {AKMTDLS, "TDLS / TPK Handshake"},
    {AKMSAE, "SAE"},
    {AKMFTSAE, "FT over SAE"},
    {AKMAPPeerKey, "APPeerKey"},
    {AKMSuiteB, "802.1X Suite B (SHA256)"},
    {AKMSuiteB192, "802.1X Suite B (SHA384)"},
    {AKMFT8021XSHA384, "FT over IEEE 802.1X (SHA384)"},
    {AKMFILSSHA256, "FILS (SHA256)"},
    {AKMFILSSHA384, "FILS (SHA384)"},
    {AKMFTFILSSHA256, "FT over FILS (SHA256)"},
    {AKMFTFILSSHA384, "FT over FILS (SHA384)"},
    {AKMOWE, "OWE"},
    {AKMFTPSKSHA384, "FT using PSK (SHA384)"},
    {AKMPSKSHA384, "PSK (SHA384)"},
};

// The pre-standard WPA element's own selectors (OUI 00-50-F2).
inline constexpr ValueText kWPACiphers[] = {
    {0, "None"}, {1, "WEP (40-bit)"}, {2, "TKIP"}, {3, "AES (OCB)"}, {4, "AES (CCM)"}, {5, "WEP (104-bit)"},
};
// Names only codes 0 to 2, and 0 reads None where the IEEE 802.11 table says Reserved.
inline constexpr ValueText kWPAAKMs[] = {{0, "None"}, {AKM8021X, "802.1X"}, {AKMPSK, "PSK"}};

// ---- RSN capabilities (16-bit).

inline constexpr ValueText kReplayCounters[] = {
    {0, "1 replay counter"}, {1, "2 replay counters"}, {2, "4 replay counters"}, {3, "16 replay counters"},
};

// Covers all sixteen bits: eleven one-bit entries, the reserved top bit and two replay counter
// fields. 0x000C holds bits 2 and 3 and 0x0030 bits 4 and 5, so each field is 0 to 3, one value
// per kReplayCounters entry; a field of 3 names 16 replay counters.
inline constexpr FlagItem kRSNCapabilities[] = {
    flagBool(0x0001, "RSN Pre-Authentication Capabilities"),
    flagBool(0x0002, "RSN No Pairwise Capabilities", "STA cannot support WEP default key simultaneously with Pairwise key",
             "STA can support WEP default key simultaneously with Pairwise key"),
    flagValue(0x000C, "RSN PTKSA Replay Counter Capabilities", kReplayCounters),
    flagValue(0x0030, "RSN GTKSA Replay Counter Capabilities", kReplayCounters),
    flagBool(0x0040, "Management Frame Protection Required", "Yes", "No"),
    flagBool(0x0080, "Management Frame Protection Capable", "Yes", "No"),
    flagBool(0x0100, "Joint Multi-band RSNA"),
    flagBool(0x0200, "PeerKey Enabled", "Yes", "No"),
    flagBool(0x0400, "SPP A-MSDU Capable"),
    flagBool(0x0800, "SPP A-MSDU Required", "Yes", "No"),
    flagBool(0x1000, "PBAC"),
    flagBool(0x2000, "Extended Key ID for Individually Addressed Frames"),
    flagBool(0x4000, "OCVC"),
    flagReserved(0x8000),
};

// ---- RM Enabled Capabilities: five octets.

inline constexpr const char* kEnabled = "Enabled";
inline constexpr const char* kNotEnabled = "Not enabled";

// Gives every one-bit RM capability the same Enabled and Not enabled pair of texts.
constexpr FlagItem rmBool(quint32 mask, const char* description)
{
    return flagBool(mask, description, kEnabled, kNotEnabled);
}

// All eight bits of the first octet are one-bit capabilities.
inline constexpr FlagItem kRMOctet1[] = {
    rmBool(0x01, "Link Measurement"),
    rmBool(0x02, "Neighbor Report"),
    rmBool(0x04, "Parallel Measurements"),
    rmBool(0x08, "Repeated Measurements"),
    rmBool(0x10, "Beacon Passive Measurement"),
    rmBool(0x20, "Beacon Active Measurement"),
    rmBool(0x40, "Beacon Table Measurement"),
    rmBool(0x80, "Beacon Measurement Reporting Conditions"),
};
// The second octet is likewise eight one-bit capabilities.
inline constexpr FlagItem kRMOctet2[] = {
    rmBool(0x01, "Frame Measurement"),
    rmBool(0x02, "Channel Load Measurement"),
    rmBool(0x04, "Noise Histogram Measurement"),
    rmBool(0x08, "Statistics Measurement"),
    rmBool(0x10, "LCI Measurement"),
    rmBool(0x20, "LCI Azimuth"),
    rmBool(0x40, "Transmit Stream/Category Measurement"),
    rmBool(0x80, "Triggered Transmit Stream/Category Measurement"),
};
// 0x1C spans bits 2 to 4 and 0xE0 spans bits 5 to 7, so each duration field is a three-bit number
// from 0 to 7.
inline constexpr FlagItem kRMOctet3[] = {
    rmBool(0x01, "AP Channel Report"),
    rmBool(0x02, "RM MIB"),
    flagDecimal(0x1C, "Operating Channel Max Measurement Duration"),
    flagDecimal(0xE0, "Non-operating Channel Max Measurement Duration"),
};
// 0x07 is bits 0 to 2, a number from 0 to 7; the other five bits are one-bit capabilities.
inline constexpr FlagItem kRMOctet4[] = {
    flagDecimal(0x07, "Measurement Pilot"),
    rmBool(0x08, "Measurement Pilot Transmission Information"),
    rmBool(0x10, "Neighbor Report TSF Offset"),
    rmBool(0x20, "RCPI Measurement"),
    rmBool(0x40, "RSNI Measurement"),
    rmBool(0x80, "BSS Average Access Delay"),
};
// Only the low four bits carry capabilities; 0xF0 marks the high four as reserved.
inline constexpr FlagItem kRMOctet5[] = {
    rmBool(0x01, "BSS Available Admission Capacity"),
    rmBool(0x02, "Antenna Information"),
    rmBool(0x04, "FTM Range Report"),
    rmBool(0x08, "Civic Location Measurement"),
    flagReserved(0xF0),
};
// In element order: index 0 is the first octet and index 4 the fifth.
inline constexpr FlagItems kRMOctets[] = {kRMOctet1, kRMOctet2, kRMOctet3, kRMOctet4, kRMOctet5};

// ---- Interworking.

inline constexpr ValueText kAccessNetworkTypes[] = {
    {0, "Private Network"},
    {1, "Private Network with Guest Access"},
    {2, "Chargeable Public Network"},
    {3, "Free Public Network"},
    {4, "Personal Device Network"},
    {5, "Emergency Services Only Network"},
    {6, "Reserved"}, {7, "Reserved"}, {8, "Reserved"}, {9, "Reserved"},
    {10, "Reserved"}, {11, "Reserved"}, {12, "Reserved"}, {13, "Reserved"},
    {14, "Test or Experimental"},
    {15, "Wilcard"},
};

// Bit 4 of the access network options, used under this name in the table below.
inline constexpr quint32 kInternetMask = 0x10;

// The low nibble 0x0F gives 0 to 15, and kAccessNetworkTypes names all sixteen of those values;
// each of the four upper bits is a single flag.
inline constexpr FlagItem kAccessNetworkOptions[] = {
    flagValue(0x0F, "Access Network Type", kAccessNetworkTypes),
    flagBool(kInternetMask, "Internet", "Provides connectivity to the Internet", "Connectivity to the Internet is unspecified",
             "Provides Internet Connectivity"),
    flagBool(0x20, "ASRA", "Network requires a further step for access", "Does not require a further step for access"),
    flagBool(0x40, "ESR", "Emergency services are reachable through the AP", "Emergency services reachability is unspecified"),
    flagBool(0x80, "UESA", "Higher layer unauthenticated emergency services are reachable through the AP.",
             "No unauthenticated emergency services are reachable through the AP"),
};

// Twelve groups, 0 to 11, matching the twelve entries of kVenueTypes in the same order.
inline constexpr ValueText kVenueGroups[] = {
    {0, "Unspecified"}, {1, "Assembly"}, {2, "Business"}, {3, "Educational"},
    {4, "Factory and Industrial"}, {5, "Institutional"}, {6, "Mercantile"}, {7, "Residential"},
    {8, "Storage"}, {9, "Utility and Miscellaneous"}, {10, "Vehicular"}, {11, "Outdoor"},
};

// A group with a single type still gets its own table, so the position in kVenueTypes matches the
// group code.
inline constexpr ValueText kVenueTypesUnspecified[] = {{0, "Unspecified"}};
// Codes 0 to 15 are all named for the assembly group.
inline constexpr ValueText kVenueTypesAssembly[] = {
    {0, "Unspecified Assembly"}, {1, "Arena"}, {2, "Stadium"}, {3, "Passenger Terminal"},
    {4, "Amphitheater"}, {5, "Amusement Park"}, {6, "Place of Workship"}, {7, "Convention Center"},
    {8, "Library"}, {9, "Museum"}, {10, "Restaurant"}, {11, "Theater"},
    {12, "Bar"}, {13, "Coffee Shop"}, {14, "Zoo or Aquarium"}, {15, "Emergency Coordination Center"},
};
// Code 5 is not assigned in this group.
inline constexpr ValueText kVenueTypesBusiness[] = {
    {0, "Unspecified Business"}, {1, "Doctor or Dentist Office"}, {2, "Bank"}, {3, "Fire Station"},
    {4, "Police Station"}, {6, "Post Office"}, {7, "Professional Office"},
    {8, "Research and Development Facility"}, {9, "Attorney Office"},
};
inline constexpr ValueText kVenueTypesEducational[] = {
    {0, "Unspecified Educational"}, {1, "School, Primary"}, {2, "School, Secondary"}, {3, "University or College"},
};
inline constexpr ValueText kVenueTypesFactory[] = {{0, "Unspeficied Factory and Industrial"}, {1, "Factory"}};
inline constexpr ValueText kVenueTypesInstitutional[] = {
    {0, "Unspecified Institutional"}, {1, "Hospital"}, {2, "Long-Term Care Facility"},
    {3, "Alcohol and Drug Re-habilitation Center"}, {4, "Group Home"}, {5, "Prison or Jail"},
};
inline constexpr ValueText kVenueTypesMercantile[] = {
    {0, "Unspecified Mercantile"}, {1, "Retail Store"}, {2, "Grocery Market"},
    {3, "Automotive Service Station"}, {4, "Shopping Mall"}, {5, "Gas Station"},
};
inline constexpr ValueText kVenueTypesResidential[] = {
    {0, "Unspecified Residential"}, {1, "Private Residence"}, {2, "Hotel or Motel"}, {3, "Dormitory"}, {4, "Boarding House"},
};
// The storage and utility groups name only their unspecified type 0.
inline constexpr ValueText kVenueTypesStorage[] = {{0, "Unspecified Storage"}};
inline constexpr ValueText kVenueTypesUtility[] = {{0, "Unspecified Utility and Miscellaneous"}};
inline constexpr ValueText kVenueTypesVehicular[] = {
    {0, "Unspecified Vehicular"}, {1, "Automobile or Truck"}, {2, "Airplane"}, {3, "Bus"},
    {4, "Ferry"}, {5, "Ship or Boat"}, {6, "Train"}, {7, "Motor Bike"},
};
// Outdoor, group 11, is the last entry of kVenueTypes.
inline constexpr ValueText kVenueTypesOutdoor[] = {
    {0, "Unspecified Outdoor"}, {1, "Muni-mesh Network"}, {2, "City Park"}, {3, "Rest Area"},
    {4, "Traffic Control"}, {5, "Bus Stop"}, {6, "Kiosk"},
};

// Indexed by venue group.
inline constexpr ValueTable kVenueTypes[] = {
    kVenueTypesUnspecified, kVenueTypesAssembly, kVenueTypesBusiness, kVenueTypesEducational,
    kVenueTypesFactory, kVenueTypesInstitutional, kVenueTypesMercantile, kVenueTypesResidential,
    kVenueTypesStorage, kVenueTypesUtility, kVenueTypesVehicular, kVenueTypesOutdoor,
};

// ---- Mesh Configuration.

inline constexpr ValueText kPathSelectionProtocols[] = {
    {1, "Hybrid wireless mesh protocol (default)"}, {255, "Vendor specific path selection protocol"},
};
// As with the protocols, only the default code 1 and the vendor-specific 255 are named.
inline constexpr ValueText kPathSelectionMetrics[] = {
    {1, "Airtime link metric (default)"}, {255, "Vendor specific path selection metric"},
};
// Code 0 means congestion control is off, while 1 and 255 name protocols.
inline constexpr ValueText kCongestionControlModes[] = {
    {0, "Congestion control is not activated"},
    {1, "Congestion control signaling protocol"},
    {255, "Vendor specific congestion control protocol"},
};
inline constexpr ValueText kSynchronizationMethods[] = {
    {1, "Neighbor offset synchronization method (default)"}, {255, "Vendor specific synchronization method"},
};
// Code 0 means no authentication is needed, and 255 is vendor specific.
inline constexpr ValueText kAuthenticationProtocols[] = {
    {0, "No authentication method is required"},
    {1, "Simultaneous Authentication of Equals (SAE)"},
    {2, "IEEE 802.1X"},
    {255, "Vendor specific authentication protocol"},
};

// Pairs a Mesh Configuration field's label with the table that names its values.
struct MeshIdentifier {
    const char* name;
    ValueTable table;
};
// Bytes 0 to 4, in order.
inline constexpr MeshIdentifier kMeshIdentifiers[] = {
    {"Path Selection Protocol", kPathSelectionProtocols},
    {"Path Selection Metric", kPathSelectionMetrics},
    {"Congestion Control Mode", kCongestionControlModes},
    {"Synchronization Method", kSynchronizationMethods},
    {"Authentication Protocol", kAuthenticationProtocols},
};

// 0x7E spans bits 1 to 6, so the peering count is a six-bit number from 0 to 63, between the two
// one-bit flags.
inline constexpr FlagItem kMeshFormationInfo[] = {
    flagBool(0x01, "Connected to Mesh Gate", "Yes", "No"),
    flagDecimal(0x7E, "Number of Peerings"),
    flagBool(0x80, "Connected to Authentication Server", "Yes", "No"),
};
// Only bits 0 to 6 have entries; bit 7 is not listed.
inline constexpr FlagItem kMeshCapability[] = {
    flagBool(0x01, "Accepting Additional Mesh Peerings", "Yes", "No"),
    flagBool(0x02, "MCCA Supported", "Yes", "No"),
    flagBool(0x04, "MCCA Enabled", "Yes", "No"),
    flagBool(0x08, "Forwarding", "Yes", "No"),
    flagBool(0x10, "MBCA Enabled", "Yes", "No"),
    flagBool(0x20, "TBTT Adjusting", "Yes", "No"),
    flagBool(0x40, "Mesh Power Save Level", "At least one of the peer-specific mesh power modes is deep sleep mode",
             "None of the peer-specific mesh power modes is deep sleep mode"),
};

// ---- Extended Capabilities: the first nine octets.

inline constexpr FlagItem kExtCapOctet1[] = {
    flagBool(0x01, "20/40 BSS Coexistence Management Support"),
    flagBool(0x02, "General Link (GLK)"),
    flagBool(0x04, "Extended Channel Switching"),
    flagBool(0x08, "GLK-GCR"),
    flagBool(0x10, "PSMP Capability"),
    flagReserved(0x20),
    flagBool(0x40, "S-PSMP Support"),
    flagBool(0x80, "Event"),
};
// All eight bits of the second octet are one-bit capabilities.
inline constexpr FlagItem kExtCapOctet2[] = {
    flagBool(0x01, "Diagnostics"),
    flagBool(0x02, "Multicast Diagnostics"),
    flagBool(0x04, "Location Tracking"),
    flagBool(0x08, "FMS"),
    flagBool(0x10, "Proxy ARP Service"),
    flagBool(0x20, "Collocated Interference Reporting"),
    flagBool(0x40, "Civic Location"),
    flagBool(0x80, "Geospatial Location"),
};
inline constexpr FlagItem kExtCapOctet3[] = {
    flagBool(0x01, "TFS"),
    flagBool(0x02, "WNM-Speep Mode"),
    flagBool(0x04, "TIM Broadcast"),
    flagBool(0x08, "BSS Transition"),
    flagBool(0x10, "QoS Traffic Capability"),
    flagBool(0x20, "AC Station Count"),
    flagBool(0x40, "Multiple BSSID"),
    flagBool(0x80, "Timing Measurement"),
};
inline constexpr FlagItem kExtCapOctet4[] = {
    flagBool(0x01, "Channel Usage"),
    flagBool(0x02, "SSID List"),
    flagBool(0x04, "DMS"),
    flagBool(0x08, "UTC TSF Offset"),
    flagBool(0x10, "Peer U-APSD Buffer STA Support"),
    flagBool(0x20, "TDLS Peer PSM Support"),
    flagBool(0x40, "TDLS Channel Switching"),
    flagBool(0x80, "Interworking"),
};
// Bit 3 of the fifth octet is reserved, and the rest are single capabilities.
inline constexpr FlagItem kExtCapOctet5[] = {
    flagBool(0x01, "QoS Map"),
    flagBool(0x02, "EBR"),
    flagBool(0x04, "SSPN Interface"),
    flagReserved(0x08),
    flagBool(0x10, "MSGCF Capability"),
    flagBool(0x20, "TDLS Support"),
    flagBool(0x40, "TDLS Prohibited"),
    flagBool(0x80, "TDLS Channel Switching Prohibited"),
};
inline constexpr ValueText kServiceIntervalGranularity[] = {
    {0, "5 ms"}, {1, "10 ms"}, {2, "15 ms"}, {3, "20 ms"}, {4, "25 ms"}, {5, "30 ms"}, {6, "35 ms"}, {7, "40 ms"},
};
// 0x0E is bits 1 to 3, a value from 0 to 7 that picks one of the eight granularities; 3, for
// example, names 20 ms. Bit 7 is reserved.
inline constexpr FlagItem kExtCapOctet6[] = {
    flagBool(0x01, "Rejected Unadmitted Frame"),
    flagValue(0x0E, "Service Interval Granularity", kServiceIntervalGranularity),
    flagBool(0x10, "Identifier Location"),
    flagBool(0x20, "U-APSD Coexistence"),
    flagBool(0x40, "WNM-Notification"),
    flagReserved(0x80),
};
// Bit 0 of the seventh octet says whether the SSID is read as UTF-8, and its two texts spell out
// both cases.
inline constexpr FlagItem kExtCapOctet7[] = {
    flagBool(0x01, "UTF-8 SSID", "SSID is interpreted using UTF-8 encoding", "SSID is not interpreted using UTF-8 encoding"),
    flagBool(0x02, "QMFActivated"),
    flagBool(0x04, "QMFReconfigurationActivated"),
    flagBool(0x08, "Robust AV Streaming"),
    flagBool(0x10, "Advanced GCR"),
    flagBool(0x20, "Mesh GCR"),
    flagBool(0x40, "SCS"),
    flagBool(0x80, "QLoad Report"),
};
// Bit 7 of the eighth octet is bit 63 of the whole field, counting from 0 (7 × 8 + 7). It is the
// low half of a two-bit count that continues into the next octet.
inline constexpr FlagItem kExtCapOctet8[] = {
    flagBool(0x01, "Alternate EDCA"),
    flagBool(0x02, "Unprotected TXOP Negotiation"),
    flagBool(0x04, "Protected TXOP Negotiation"),
    flagReserved(0x08),
    flagBool(0x10, "Protected QLoad Report"),
    flagBool(0x20, "TDLS Wider Bandwidth"),
    flagBool(0x40, "Operating Mode Notification"),
    flagPattern(0x80, "Max Number of MSDUs in A-MSDU (bit63)"),
};
// Bit 0 of the ninth octet is bit 64 (8 × 8), the other half of the count begun in the eighth;
// each half is listed in its own octet's table.
inline constexpr FlagItem kExtCapOctet9[] = {
    flagPattern(0x01, "Max Number of MSDUs in A-MSDU (bit64)"),
    flagBool(0x02, "Channel Schedule Management"),
    flagBool(0x04, "Geodatabase Inband Enabling Signal"),
    flagBool(0x08, "Network Channel Control"),
    flagBool(0x10, "White Space Map"),
    flagBool(0x20, "Channel Availability Query"),
    flagBool(0x40, "Fine Timing Measurement Responder"),
    flagBool(0x80, "Fine Timing Measurement Initiator"),
};
// Nine tables in element order, index 0 for the first octet; there is no table for any octet after
// the ninth.
inline constexpr FlagItems kExtCapOctets[] = {
    kExtCapOctet1, kExtCapOctet2, kExtCapOctet3, kExtCapOctet4, kExtCapOctet5,
    kExtCapOctet6, kExtCapOctet7, kExtCapOctet8, kExtCapOctet9,
};

} // namespace sv::elements::security
