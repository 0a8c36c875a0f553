/*
 * Exercises the building blocks of the information-element decoder. These are the bit-mask
 * patterns and mask items that turn a masked field into an SVField, the field-record maps, hex
 * formatting, the bounds-checked ElementReader, the text decoding of element bodies, and
 * SVInfoElement naming, field listing and dumping. A vendor-name lookup is installed on the class
 * for one test and cleared at its end, so other element names are unaffected.
 */
#include <gtest/gtest.h>

#include "support/QStringPrinter.h"

#include "elements/ElementReader.h"
#include "elements/ElementTables.h"
#include "elements/SVField.h"
#include "elements/SVInfoElement.h"
#include "platform/DataAdditions.h"

using namespace sv::elements;

namespace {

// Turns hex text into raw bytes so element bodies can be written inline as hex.
QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// One row for stringForMask: the field width, the mask, the value, and the pattern expected.
struct MaskCase {
    BitWidth width;
    quint32 mask;
    quint32 value;
    const char* pattern;
};

} // namespace

TEST(BitPattern, MarksMaskBitsMostSignificantFirst)
{
    // Every bit under the mask shows the value's bit and every other bit shows '.', grouped by
    // four from the most significant. For example, mask 0xF8 with value 0x02 puts five zeros at
    // the top, giving "0000 0...", and a zero mask shows only dots.
    const MaskCase cases[] = {
        {BitWidth::Bits8, 0x02, 0x02, ".... ..1."},
        {BitWidth::Bits8, 0x0F, 0x0A, ".... 1010"},
        {BitWidth::Bits8, 0x00, 0xFF, ".... ...."},
        {BitWidth::Bits8, 0xF8, 0x02, "0000 0..."},
        {BitWidth::Bits16, 0x0300, 0x0100, ".... ..01 .... ...."},
        {BitWidth::Bits16, 0x3000, 0x1000, "..01 .... .... ...."},
        {BitWidth::Bits32, 0xE0000000, 0x40000000, "010. .... .... .... .... .... .... ...."},
        {BitWidth::Bits32, 0x1, 0xFFFFFFFF, ".... .... .... .... .... .... .... ...1"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(stringForMask(c.width, c.mask, c.value), QString::fromLatin1(c.pattern)) << c.pattern;
    // The lengths count digits plus group spaces: 8+1=9, 16+3=19 and 32+7=39.
    EXPECT_EQ(stringFor8BitMask(0x0F, 0x0A).size(), 9);
    EXPECT_EQ(stringFor16BitMask(0, 0).size(), 19);
    EXPECT_EQ(stringFor32BitMask(0, 0).size(), 39);
}

TEST(MaskItems, ShiftFieldValueAndFormatByWidth)
{
    constexpr ValueText table[] = {{2, "Two"}};
    // Worked example: 0x0B & 0x1C = 0x08, shifted down by the mask's two low zero bits, gives 2,
    // which the table names "Two". Bits 4..2 of the value, 0,1,0, fill the pattern "...0 10..".
    const SVField value = valueItem(BitWidth::Bits8, 0x1C, QStringLiteral("Spacing"), 0x0B, table);
    EXPECT_EQ(value.notes, QStringLiteral("Two (0x02)"));
    EXPECT_EQ(value.value, QStringLiteral("Spacing"));
    EXPECT_EQ(value.subfieldName, QStringLiteral("...0 10.."));
    // A mask item leaves name unset and carries its label in value instead.
    EXPECT_FALSE(value.name);

    // A value the table does not name reads as reserved, with its raw value.
    EXPECT_EQ(valueItem(BitWidth::Bits16, 0x000C, QStringLiteral("SM"), 0x0004, {}).notes,
              QStringLiteral("Reserved (0x0001)"));
    // The raw value is padded to the width in hex: 16 bits gives four digits (0x000C with 0x0004
    // shifts to 0x0001), and 32 bits gives eight.
    EXPECT_EQ(decimalItem(BitWidth::Bits32, 0x1FFF, QStringLiteral("Rate"), 0x0FFF).notes,
              QStringLiteral("4095 (0x00000fff)"));
    // 0x70 masks the value to 0x70, and shifting by four gives 0x07.
    EXPECT_EQ(hexItem(BitWidth::Bits8, 0x70, QStringLiteral("Reserved"), 0xFF).notes, QStringLiteral("0x07"));
    // The bit set under the mask selects the first text, and a clear bit selects the second.
    EXPECT_EQ(boolItem(BitWidth::Bits8, 0x80, QStringLiteral("B"), 0x80, QStringLiteral("Yes"), QStringLiteral("No")).notes,
              QStringLiteral("Yes"));
    EXPECT_EQ(boolItem(BitWidth::Bits8, 0x80, QStringLiteral("B"), 0x7F, QStringLiteral("Yes"), QStringLiteral("No")).notes,
              QStringLiteral("No"));
    // A zero mask yields 0, and the top bit alone shifts down to 1.
    EXPECT_EQ(fieldValue(0, 0xFFFFFFFF), 0u);
    EXPECT_EQ(fieldValue(0x80000000, 0x80000000), 1u);
}

TEST(FieldRecord, StoresOnlyPresentKeys)
{
    // Only keys that were given a value appear in the map, in the map's sorted key order.
    const QVariantMap entry = entryWithName(QStringLiteral("Length"), QStringLiteral("1"), QStringLiteral("bytes")).toVariantMap();
    EXPECT_EQ(entry.keys(), (QStringList{"fieldName", "fieldNotes", "fieldValue"}));

    const QVariantMap sub = subEntryWithName(QStringLiteral("Reserved"), QStringLiteral("0000 0...")).toVariantMap();
    EXPECT_EQ(sub.keys(), (QStringList{"fieldSubfieldName", "fieldValue"}));
    EXPECT_EQ(sub.value("fieldSubfieldName").toString(), QStringLiteral("0000 0..."));

    // Child fields go under fieldSubfields as a list of the same maps.
    const QVariantMap group = entryWithName(QStringLiteral("List"), std::nullopt, std::nullopt,
                                            std::vector<SVField>{entryWithName(QStringLiteral("A"))})
                                  .toVariantMap();
    ASSERT_EQ(group.value("fieldSubfields").toList().size(), 1);
    EXPECT_EQ(group.value("fieldSubfields").toList().first().toMap().value("fieldName").toString(), QStringLiteral("A"));
}

TEST(HexString, ClipsToTheData)
{
    const QByteArray data = bytes("0A0B0C0D");
    // Arguments are start, count and separator. The separator goes only between bytes and digits
    // come out in upper case.
    EXPECT_EQ(sv::hexadecimalString(data, 1, 2, u" "), QStringLiteral("0B 0C"));
    // A start at or past the end, or a negative start, gives empty text, and a count past the end
    // is cut to the bytes present.
    EXPECT_EQ(sv::hexadecimalString(data, 4, 2, u" "), QString());
    EXPECT_EQ(sv::hexadecimalString(data, 2, 10, u" "), QStringLiteral("0C 0D"));
    EXPECT_EQ(sv::hexadecimalString(data, 0, std::numeric_limits<qsizetype>::max()), QStringLiteral("0A0B0C0D"));
    EXPECT_EQ(sv::hexadecimalString(data, -1, 2), QString());
    EXPECT_EQ(sv::hexadecimalString(QByteArray()), QString());
    EXPECT_EQ(sv::hexadecimalString(bytes("ab"), 0, 1, u"x"), QStringLiteral("AB"));
    EXPECT_EQ(sv::hexadecimalString(bytes("abcd"), 0, 2, u"x"), QStringLiteral("ABXCD"));
}

TEST(ElementReaderTest, ReadsPastTheEndYieldNothing)
{
    const QByteArray data = bytes("0102030405");
    const ElementReader r(data);
    // Little-endian reads take the lower byte first, so 01 02 reads as 0x0201, while be16 reads 04
    // 05 as 0x0405.
    EXPECT_EQ(r.le16(0), 0x0201);
    EXPECT_EQ(r.le32(1), 0x05040302u);
    EXPECT_EQ(r.be16(3), 0x0405);
    EXPECT_EQ(r.le32(2), 0u); // only three bytes left
    EXPECT_EQ(r.u8(5), 0);
    EXPECT_EQ(r.u8(-1), 0);
    // Only one byte remains at offset 4. A huge length is refused without wrapping, and an empty
    // span at the very end counts as present.
    EXPECT_FALSE(r.has(4, 2));
    EXPECT_FALSE(r.has(1, std::numeric_limits<qsizetype>::max()));
    EXPECT_TRUE(r.has(5, 0));
    // Without a length, hex runs to the end of the data.
    EXPECT_EQ(r.hex(3), QStringLiteral("0405"));
    EXPECT_EQ(r.hex(9, 2), QString());
    // A sub-range past the end is cut to the two bytes left.
    EXPECT_EQ(r.sub(3, 100).size(), 2);
    EXPECT_EQ(r.remaining(7), 0);
}

TEST(ElementText, EndsAtTheFirstZeroByteAndDamagedUtf8GivesNone)
{
    // text is the strict decoding and legible is the display form; both end at the first zero
    // byte.
    struct Case {
        const char* hex;
        QString text;
        QString legible; // the name shown whatever the bytes hold
    };
    const Case cases[] = {
        {"486f6d65", QStringLiteral("Home"), QStringLiteral("Home")},
        {"486f6d65000000", QStringLiteral("Home"), QStringLiteral("Home")}, // NUL padding
        {"4142004344", QStringLiteral("AB"), QStringLiteral("AB")},         // text ends at the first zero byte
        {"00000000", QString(), QString()},                                 // hidden network
        {"436166c3a9", QStringLiteral("Caf\u00e9"), QStringLiteral("Caf\u00e9")},
        // what follows the zero byte does not count
        {"436166c3a9004142ff", QStringLiteral("Caf\u00e9"), QStringLiteral("Caf\u00e9")},
        {"436166c3", QString(), QStringLiteral("Caf\\xC3")},              // cut mid-character
        {"41b242", QString(), QStringLiteral("A\\xB2B")},                 // stray continuation byte
        {"41ff42", QString(), QStringLiteral("A\\xFFB")},                 // invalid byte
        {"41c0af42", QString(), QStringLiteral("A\\xC0\\xAFB")},          // overlong form
        {"eda080", QString(), QStringLiteral("\\xED\\xA0\\x80")},         // surrogate
        {"f4908080", QString(), QStringLiteral("\\xF4\\x90\\x80\\x80")}, // beyond U+10FFFF
        {"436166e9", QString(), QStringLiteral("Caf\\xE9")},              // Latin-1
        {"c4e3bac3cac0bde7", QString(), QStringLiteral("\\xC4\\xE3\\xBA\\xC3\\xCA\\xC0\\xBD\\xE7")}, // GBK
        {"e9c3a9", QString(), QStringLiteral("\\xE9\u00e9")},             // damaged, then well formed
        {"efbbbf41", QStringLiteral("\ufeffA"), QStringLiteral("\ufeffA")}, // a byte-order mark is part of the name
        {"f09f9aa8", QString::fromUtf8("\xF0\x9F\x9A\xA8"), QString::fromUtf8("\xF0\x9F\x9A\xA8")},
    };
    // elementText gives empty text for any invalid UTF-8, while legibleText keeps the valid runs
    // and writes each bad byte as \xHH. The reader's utf8 agrees with elementText.
    for (const Case& c : cases) {
        EXPECT_EQ(sv::elementText(bytes(c.hex)), c.text) << c.hex;
        EXPECT_EQ(sv::legibleText(bytes(c.hex)), c.legible) << c.hex;
        EXPECT_EQ(ElementReader(bytes(c.hex)).utf8(), c.text) << c.hex;
    }
}

TEST(InfoElement, NamesIdentifiesAndFallsBackToData)
{
    // A known ID takes its table name, while an ID the table lacks reads "Unknown".
    EXPECT_EQ(SVInfoElement(36, bytes("01020A")).ieName(), QStringLiteral("Supported Channels"));
    EXPECT_EQ(SVInfoElement(200, bytes("00")).ieName(), QStringLiteral("Unknown"));
    EXPECT_EQ(SVInfoElement(62, bytes("00")).ieName(), QStringLiteral("Seconday Channel Offset"));
    EXPECT_EQ(SVInfoElement(3, bytes("06")).ieIdentifier(), QStringLiteral("id=3"));

    const SVInfoElement unknown(36, bytes("01020A"));
    // This body is listed as the Element ID and Length header fields followed by one Data field
    // holding the body in hex.
    ASSERT_EQ(unknown.fields().size(), 3u);
    EXPECT_EQ(unknown.fields()[2], entryWithName(QStringLiteral("Data"), QStringLiteral("01020A")));
    EXPECT_EQ(unknown.ieSummary(), QString());
    // The dump puts the element name first, then each field indented four spaces as "name: value",
    // with its notes such as "bytes" after the value.
    EXPECT_EQ(unknown.ieDump(), QStringLiteral("Supported Channels\n    Element ID: 36\n    Length: 3 bytes\n    Data: 01020A"));
    // Two calls return the same object, so the field list is built once and kept.
    EXPECT_EQ(&unknown.fields(), &unknown.fields()); // cached

    // An empty body: a hidden network's SSID without a value; for an element
    // with a fixed part, only the two header fields.
    const SVInfoElement hidden(0, QByteArray());
    // The SSID field has no value, so it prints as its bare name.
    EXPECT_EQ(hidden.ieDump(), QStringLiteral("Service Set Identifier\n    Element ID: 0\n    Length: 0 bytes\n    SSID"));
    const SVInfoElement emptyLoad(11, QByteArray());
    // QBSS Load has a fixed part but no bytes here, so only the two header fields remain.
    EXPECT_EQ(emptyLoad.fields().size(), 2u);
    EXPECT_EQ(emptyLoad.ieDump(), QStringLiteral("QBSS Load\n    Element ID: 11\n    Length: 0 bytes"));

    // A body shorter than the fixed part shows as "Data".
    const SVInfoElement shortBSSLoad(11, bytes("01000A"));
    ASSERT_EQ(shortBSSLoad.fields().size(), 3u);
    EXPECT_EQ(shortBSSLoad.fields()[2].name, QStringLiteral("Data"));
    EXPECT_EQ(shortBSSLoad.ieSummary(), QString());

    // fieldRecords turns each field into the key-value map checked in the FieldRecord test.
    const QVariantList records = unknown.fieldRecords();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].toMap().value("fieldNotes").toString(), QStringLiteral("bytes"));
}

TEST(InfoElement, VendorSpecificNameComesFromTheLookup)
{
    // The lookup maps OUI text in colon-separated upper-case hex to the registered name.
    SVInfoElement::setVendorNameLookup([](const QString& oui) {
        if (oui == QLatin1String("00:40:96"))
            return QStringLiteral("CISCO SYSTEMS, INC.");
        if (oui == QLatin1String("50:6F:9A"))
            return QStringLiteral("Wi-Fi Alliance");
        if (oui == QLatin1String("00:17:F2"))
            return QStringLiteral("Apple Inc");
        return QString();
    });
    // The name shown is a shortened, capitalized form of what the lookup returns, while parseOUI
    // gives the returned text unchanged.
    EXPECT_EQ(SVInfoElement(221, bytes("00409603")).ieName(), QStringLiteral("Vendor Specific (Cisco)"));
    EXPECT_EQ(SVInfoElement(221, bytes("0017F20101")).ieName(), QStringLiteral("Vendor Specific (Apple)"));
    EXPECT_EQ(SVInfoElement(221, bytes("506F9A10")).ieName(), QStringLiteral("Vendor Specific (Wi-fi Alliance)"));
    // An OUI the lookup does not know, or a body under three bytes, leaves the plain name.
    EXPECT_EQ(SVInfoElement(221, bytes("001122")).ieName(), QStringLiteral("Vendor Specific"));
    EXPECT_EQ(SVInfoElement(221, bytes("0040")).ieName(), QStringLiteral("Vendor Specific"));
    EXPECT_EQ(SVInfoElement(221, bytes("00409603")).parseOUI(), QStringLiteral("CISCO SYSTEMS, INC."));
    // Clearing the lookup keeps later tests from seeing these names, and the plain name comes
    // back.
    SVInfoElement::setVendorNameLookup({});
    EXPECT_EQ(SVInfoElement(221, bytes("00409603")).ieName(), QStringLiteral("Vendor Specific"));
}

TEST(VendorTable, MatchesTheFirstThreeBytes)
{
    // Only the first three bytes decide the vendor; extra bytes are ignored and a shorter body
    // matches none.
    EXPECT_EQ(vendorForBody(bytes("0050F201")), VendorOUI::Microsoft);
    EXPECT_EQ(vendorForBody(bytes("506F9A")), VendorOUI::WiFiAlliance);
    EXPECT_EQ(vendorForBody(bytes("0050")), std::nullopt);
    EXPECT_EQ(vendorForBody(bytes("001122")), std::nullopt);
}

TEST(Capitalized, UpperFirstLetterOfEachWord)
{
    // Each word gets its first letter upper-cased and the rest lower-cased, so "CISCO" becomes
    // "Cisco" and "MCS" becomes "Mcs", and digits stay as they are.
    EXPECT_EQ(capitalized(QStringLiteral("2 spatial streams")), QStringLiteral("2 Spatial Streams"));
    EXPECT_EQ(capitalized(QStringLiteral("CISCO")), QStringLiteral("Cisco"));
    EXPECT_EQ(capitalized(QStringLiteral("Tx MCS set not defined")), QStringLiteral("Tx Mcs Set Not Defined"));
}
