/*
 * Checks the CSV parser against a table of inputs and separators, plus focused cases for leading
 * line breaks, parsing twice, per-record callbacks, lookup by name and refused separators. Each
 * grammar case builds a fresh CSVParser from its text, separator, header flag and given names. It
 * then compares the rows from arrayOfParsedRows, and the stoppedEarly flag, with the expected
 * ones. Rows are compared through show, which turns both sides into one string so a failure prints
 * the whole row list. Made-up names take the form FIELD_n, with n the field's position counted
 * from one.
 */
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include "platform/CSVParser.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace {

using sv::CSVParser;
using Fields = std::vector<std::pair<QString, QString>>;

// Builds an expected row; a key given twice keeps its later value, since QVariantMap::insert
// replaces.
QVariantMap rec(const Fields& fields)
{
    QVariantMap m;
    for (const auto& [k, v] : fields)
        m.insert(k, v);
    return m;
}

// Renders rows as one string so expected QVariantMap rows and parsed records (through toMap)
// compare alike; an absent list prints "nothing" while an empty list prints "", so the two never
// compare equal.
template <typename Row>
std::string show(const std::optional<QList<Row>>& rows)
{
    if (!rows)
        return "nothing";
    std::string s;
    for (const auto& row : *rows) {
        QVariantMap r;
        // Expected rows are already maps; parsed rows are records that need toMap.
        if constexpr (std::is_same_v<Row, QVariantMap>)
            r = row;
        else
            r = row.toMap();
        s += "{";
        for (auto it = r.begin(); it != r.end(); ++it)
            s += it.key().toStdString() + "=[" + it.value().toString().toStdString() + "] ";
        s += "}";
    }
    return s;
}

// One table row: rows left as nullopt means the parser is expected to return no list at all, and
// stoppedEarly is the flag expected after the parse.
struct GrammarCase {
    const char* what;
    QString text;
    QString separator;
    bool hasHeader;
    QStringList names;
    std::optional<QList<QVariantMap>> rows;
    bool stoppedEarly;
};

TEST(CSVParser, Grammar)
{
    const QStringList ab = {"bssid", "annotations"};
    // Worked example for the doubled-quote case: the first field is quoted and each inner pair of
    // quotes reads as one, so """x""""y""" gives "x""y". The last cases expect the records read
    // before the fault, including the part of a record read before an unclosed quote, with
    // stoppedEarly set; a bare leading line break gives no list at all and also sets it.
    const std::vector<GrammarCase> cases = {
        {"plain fields", "a,b\nc,d\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "b"}}), rec({{"bssid", "c"}, {"annotations", "d"}})}, false},
        {"no final line feed", "a,b", ",", false, ab, QList{rec({{"bssid", "a"}, {"annotations", "b"}})}, false},
        {"quoted comma is text", "a,\"x,y\"\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "x,y"}})}, false},
        {"two double quotes read as one", "a,\"a\"\"b\"\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "a\"b"}})}, false},
        {"doubled quotes first, last, in runs and alone", "\"\"\"x\"\"\"\"y\"\"\",\"\"\"\"\n\"\"\"\"\"\",\"\"\n", ",", false, ab,
         QList{rec({{"bssid", "\"x\"\"y\""}, {"annotations", "\""}}), rec({{"bssid", "\"\""}, {"annotations", ""}})},
         false},
        {"line breaks inside quotes are text", "a,\"l1\r\nl2\"\nb,c\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "l1\r\nl2"}}), rec({{"bssid", "b"}, {"annotations", "c"}})},
         false},
        {"CRLF and empty lines separate once", "a,b\r\n\r\n\nc,d", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "b"}}), rec({{"bssid", "c"}, {"annotations", "d"}})}, false},
        {"Unicode line separators", QString("a\u2028b\u0085c"), ",", false, {"x"},
         QList{rec({{"x", "a"}}), rec({{"x", "b"}}), rec({{"x", "c"}})}, false},
        {"empty fields", "a,,\n", ",", false, {"p", "q", "r"},
         QList{rec({{"p", "a"}, {"q", ""}, {"r", ""}})}, false},
        {"record of one field", "a\n", ",", false, ab, QList{rec({{"bssid", "a"}})}, false},
        {"extra fields get FIELD_n names", "x,y,z\nw\n", ",", false, {"name"},
         QList{rec({{"name", "x"}, {"FIELD_2", "y"}, {"FIELD_3", "z"}}), rec({{"name", "w"}})}, false},
        {"two-character separator", "a;b;;c\n", ";;", false, {},
         QList{rec({{"FIELD_1", "a;b"}, {"FIELD_2", "c"}})}, false},
        {"header names the fields", "id,name\n1,x\n2,y\n", ",", true, {},
         QList{rec({{"id", "1"}, {"name", "x"}}), rec({{"id", "2"}, {"name", "y"}})}, false},
        {"header without a line after it", "id,name", ",", true, {}, std::nullopt, false},
        {"empty text", "", ",", false, ab, std::nullopt, false},
        {"text that begins with a line break", "\na,b\n", ",", false, ab, std::nullopt, true},
        {"text that begins with a quoted line break", "\"\n\",b\n", ",", false, ab,
         QList{rec({{"bssid", "\n"}, {"annotations", "b"}})}, false},
        {"text after a closing quote stops the parse", "a,\"b\"x\nc,d\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "b"}})}, true},
        {"unclosed quote stops the parse", "a,b\nc,\"d\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "b"}}), rec({{"bssid", "c"}})}, true},
        {"stray quote inside a bare field", "a,b\"c\n", ",", false, ab,
         QList{rec({{"bssid", "a"}, {"annotations", "b"}})}, true},
    };
    for (const auto& c : cases) {
        CSVParser parser(c.text, c.separator, c.hasHeader, c.names);
        const auto rows = parser.arrayOfParsedRows();
        EXPECT_EQ(show(rows), show(c.rows)) << c.what;
        EXPECT_EQ(parser.stoppedEarly(), c.stoppedEarly) << c.what;
    }
}

TEST(CSVParser, SkipsLeadingLineBreaksWhenAsked)
{
    // Runs once without and once with a header: the leading CR LF, U+2028 and LF are dropped, so
    // with a header "id" names the field and "x" fills it, and without one the given name "n"
    // takes "id".
    for (const bool header : {false, true}) {
        CSVParser parser("\r\n\u2028\nid\nx\n", ",", header, {"n"});
        parser.setSkipsLeadingLineBreaks(true);
        const auto rows = parser.arrayOfParsedRows();
        ASSERT_TRUE(rows) << header;
        const QVariantMap expected = header ? QVariantMap{{"id", "x"}} : QVariantMap{{"n", "id"}};
        EXPECT_EQ(rows->first().toMap(), expected) << header;
        EXPECT_FALSE(parser.stoppedEarly());
    }
}

TEST(CSVParser, ParsesAgainAndKeepsNamesFound)
{
    // The first parse adds FIELD_2 for the field past the one given name, and a second parse of
    // the same text still yields exactly one row.
    CSVParser parser("a,b\n", ",", false, {"first"});
    ASSERT_TRUE(parser.arrayOfParsedRows());
    EXPECT_EQ(parser.fieldNames(), (QStringList{"first", "FIELD_2"}));
    const auto again = parser.arrayOfParsedRows();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 1);
}

TEST(CSVParser, ReceiverGetsEachRecordInOrder)
{
    CSVParser parser("1\n2\n3\n", ",", false, {"n"});
    QStringList seen;
    // The receiver is called once per record, in text order.
    parser.parseRowsForReceiver([&](const sv::CSVRecord& r) { seen << r.value("n"); });
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
}

TEST(CSVParser, RecordsAnswerByNameAsTheirMapDoes)
{
    // Repeated names (the later field wins), given names that look made up,
    // and made-up names past the given ones.
    CSVParser parser("a,a,FIELD_2,\"x\"\"y\"\nv,w,x,y,z\n", ",", true, {});
    // Header fields a, a, FIELD_2 and x"y plus a fifth data field with no header name: the second
    // "a" overwrites the first, so "a" maps to w, and the fifth field gets FIELD_5.
    const auto rows = parser.arrayOfParsedRows();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    const sv::CSVRecord& row = rows->at(0);
    const QVariantMap map = row.toMap();
    EXPECT_EQ(map, (QVariantMap{{"a", "w"}, {"FIELD_2", "x"}, {"x\"y", "y"}, {"FIELD_5", "z"}}));
    // Checks record lookup against the map for present and absent names: FIELD_05 does not match
    // FIELD_5, FIELD_1 is absent because the first field is named "a", and "b" is no name at all.
    for (const QString name : {"a", "FIELD_2", "x\"y", "FIELD_5", "FIELD_05", "FIELD_1", "b"}) {
        EXPECT_EQ(row.contains(name), map.contains(name)) << name.toStdString();
        EXPECT_EQ(row.value(name), map.value(name).toString()) << name.toStdString();
    }
    // fieldNames keeps duplicates in header order even though the map holds one "a".
    EXPECT_EQ(parser.fieldNames(), (QStringList{"a", "a", "FIELD_2", "x\"y", "FIELD_5"}));
}

TEST(CSVParserDeathTest, RefusesSeparatorsThatCannotWork)
{
    // An empty separator, a lone quote and one containing a line break all abort the constructor
    // with the same message.
    for (const QString& bad : {QString(), QString("\""), QString(";\n")})
        EXPECT_DEATH(CSVParser("x", bad, false, {}), "CSV separator string must not be empty") << bad.toStdString();
}

} // namespace
