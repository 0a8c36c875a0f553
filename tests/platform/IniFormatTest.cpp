/*
 * Holds the INI reader and writer to what QSettings does with the same text. Values are written by
 * both and the texts compared, and texts are read by both and the values and damaged flags
 * compared. Each QSettings run works on a file in its own temporary folder. readIni takes a
 * decoder for serialised values, so the last test can refuse them and see how such entries are
 * handled.
 */
#include <gtest/gtest.h>

#include "platform/IniFormat.h"
#include "support/QStringPrinter.h"
#include "support/TestSupport.h"

#include <QDataStream>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

// The settings file must stay what Qt's QSettings writes and reads, so that
// files of earlier runs read the same: QSettings, in a private folder here,
// is the judge of every text.

namespace {

// Decoder handed to readIni: reads one QVariant from the bytes with the Qt 4.0 stream version and
// returns whatever the stream produced.
std::optional<QVariant> plainDecode(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    QVariant value;
    stream >> value;
    return value;
}

QByteArray textByQSettings(const QVariantMap& values)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.conf");
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    return sv::test::readAll(path);
}

struct ReadByQSettings {
    QVariantMap values;
    bool damaged = false;
};

ReadByQSettings readByQSettings(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.conf");
    sv::test::writeBytes(path, text);
    ReadByQSettings read;
    // allKeys gives keys outside General in group/key form, which is the form readIni's values are
    // compared in.
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        read.values.insert(key, settings.value(key));
    // Any status other than NoError counts as damaged.
    read.damaged = settings.status() != QSettings::NoError;
    return read;
}

} // namespace

TEST(IniFormat, WritesTheTextQSettingsWrites)
{
    // Covers numbers, strings with blanks, marks, controls and non-ASCII text, bytes, lists, a
    // map, geometry types, a date and an invalid value, plus keys with sections, blanks and
    // escaped characters, so writeIni's quoting, escaping and @ forms all meet QSettings's output.
    const QVariantMap values{
        {"Units", 1},
        {"Big", qint64(1) << 40},
        {"Scale", 11.0},
        {"Fraction", 0.1},
        {"On", true},
        {"Plain", "Skyvane"},
        {"At", "@home"},
        {"Twice", "@@"},
        {"Blanks", " lead and trail "},
        {"Marks", "a;b,c=d \"q\" back\\slash"},
        {"Controls", QString("tab\tline\nbell\a") + QChar(0) + "1b" + QChar(0x1f) + "f"},
        {"Unicode", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb6")},
        {"Bytes", QByteArray("\x01\x80" "1z\xff\x00" "a", 7)},
        {"WindowFrame", QByteArray("\0\0\0\x10", 4)},
        {"Recent", QStringList{"a", " b", "c,d", "@e", "f;g"}},
        {"One", QStringList{"only"}},
        {"None", QStringList{}},
        {"Mixed", QVariantList{1, "two", 3.5}},
        {"Single", QVariantList{7}},
        {"UserDefinedColors", QVariantMap{{"AA:BB:CC:DD:EE:FF", QByteArray("\x01\x02", 2)}}},
        {"Geometry", QRect(1, -2, 30, 40)},
        {"Size", QSize(3, 4)},
        {"Point", QPoint(-5, 6)},
        {"When", QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc())},
        {"Invalid", QVariant()},
        {"NetworksTable/widths", "1"},
        {"NetworksTable/order", "2"},
        {"general/x", 1},
        {"a b/c d", 3},
        {QString::fromUtf8("\xc3\xbc/\xe2\x82\xac%"), 4},
        {"Zed", 5},
    };
    // Compared as decoded text so a mismatch prints readably; the empty map must also give the
    // same bytes.
    EXPECT_EQ(QString::fromUtf8(sv::writeIni(values)), QString::fromUtf8(textByQSettings(values)));
    EXPECT_EQ(sv::writeIni({}), textByQSettings({}));
}

TEST(IniFormat, ReadsWhatQSettingsReads)
{
    const QVariantMap written{
        {"Units", 1},
        {"Blanks", " lead and trail "},
        {"Marks", "a;b,c=d \"q\" back\\slash"},
        {"Controls", QString("tab\tline\nbell\a") + QChar(0) + "1b"},
        {"Unicode", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")},
        {"Bytes", QByteArray("\x01\x80" "1z\xff\x00" "a", 7)},
        {"Recent", QStringList{"a", " b", "c,d", "@e"}},
        {"Mixed", QVariantList{1, "two"}},
        {"Map", QVariantMap{{"k", 1}}},
        {"Geometry", QRect(1, -2, 30, 40)},
        {"When", QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc())},
        {"general/x", 1},
        {"a b/c d", 3},
    };
    // Besides what QSettings writes, hand-made texts probe byte order marks, repeated and general
    // sections, quoting, escapes, odd line ends, lists, @ forms, key escapes and broken lines; the
    // expected result is whatever QSettings makes of each.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"what QSettings writes", textByQSettings(written)},
        {"byte order mark", "\xef\xbb\xbf[General]\nUnits=2\n"},
        {"byte order mark before a section", "\xef\xbb\xbf[A]\nx=1\n"},
        {"byte order mark before a key", "\xef\xbb\xbfUnits=2\n"},
        {"keys before any section", "Units=1\n[Other]\nx=2\n"},
        {"a section named twice", "[A]\nx=1\n[B]\ny=2\n[A]\nx=3\nz=4\n"},
        {"general key and section key", "[A]\nx=1\n[General]\nA\\x=2\n"},
        {"quotes over lines", "[General]\nq=\"one\ntwo\"\nr=3\n"},
        {"an open quote", "[General]\nq=\"open\nr=3\n"},
        {"inline comment", "[General]\nx=1 ; note\ny=\"a;b\" ; note\n"},
        {"escapes", "[General]\nx=\\x41\\x4g\\101\\0\\q\\\"\\?\\'\ny=end\\\nz=a\\\n  b\nw=t\\x\nv=trail \\\n"},
        {"blanks around", "[General]\n  x  =   a b   \ny=\"  q  \"  \nz= , a ,\"b\" , \n"},
        {"line ends", "[General]\r\nx=1\r\ny=2\n\rz=3\r\n"},
        {"lists", "[General]\nx=a,b\ny=@@a,b\nz=@Invalid(),b\nw=,\nv=\"\"\n"},
        {"forms", "[General]\na=@Rect(1 2 3)\nb=@Size(4 5)\nc=@Point(6 7 8)\nd=@String(x\\0y)\ne=@Bogus(1)\nf=@@x\n"},
        {"forms cut oddly", "[General]\na=@Rect(1)2 3 4)\nb=@Size( 5)\nc=@Point(6  7)\nd=@Rect(1 2 3 4 )\n"},
        {"utf-8 over escapes", "[General]\nx=\xc3\\x41\xa9\ny=\xe2\x82\n"},
        {"escaped keys", "[a%20b]\nc%U20ACd=1\ne\\f=2\n%zz=3\n%=4\n"},
        {"empty keys", "[General]\n=1\n\\\\x=2\n[]\ny=3\n"},
        {"general sections", "[GENERAL]\nx=1\n[%general]\ny=2\n"},
        {"no equals sign", "[General]\nx=1\njust words\ny=2\n"},
        {"unclosed section", "[General\nx=1\n[A]\ny=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both readers get the same bytes, with plainDecode as readIni's decoder for @Variant
        // entries.
        const sv::IniReadResult ours = sv::readIni(c.text, plainDecode);
        const ReadByQSettings judge = readByQSettings(c.text);
        EXPECT_EQ(ours.values, judge.values);
        EXPECT_EQ(ours.damaged, judge.damaged);
    }
}

TEST(IniFormat, RefusedSerialisedValuesAreLeftOutAndMarkTheTextDamaged)
{
    // A decoder that refuses everything: the Map entry and the whole List, though its first item
    // "a" is plain, are left out, Units stays as the string read, and damaged is set.
    const auto refuse = [](const QByteArray&) { return std::optional<QVariant>(); };
    const sv::IniReadResult read =
        sv::readIni("[General]\nUnits=1\nMap=@Variant(\\0\\0\\0\\b)\nList=a, @Variant(\\0\\0\\0\\b)\n", refuse);
    EXPECT_EQ(read.values, (QVariantMap{{"Units", "1"}}));
    EXPECT_TRUE(read.damaged);
}
