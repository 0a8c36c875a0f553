/*
 * Turns the filter field's text into groups of prepared terms and tests scan records against them.
 * parse splits the text on "&" into groups and each group on "," into terms, parseTerm works out
 * each term's kind once, and neededFacts gathers into m_needed the SVFilterFacts fields the caller
 * must fill. matches and evaluate try every term of every group through passesTerm, which applies
 * negation to matchTerm's answer and ors the matched column's Mark bit into the caller's marks.
 * columnIdentifiers then turns those bits into column names.
 */
#include "model/SVFilterLanguage.h"

#include "model/SVSignalQuality.h"

#include <limits>

namespace {

bool isBlank(QChar c)
{
    // Only space and tab count as blank, unlike QChar::isSpace, so trimmed keeps line breaks.
    return c == u' ' || c == u'\t';
}

// Spaces and tabs only: a line break typed into the field stays part of the term.
QString trimmed(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Removes every occurrence of each listed character; the caller's string is untouched because s is
// taken by value. Example: without("\"5 GHz\"", {' ', '"', '.'}) gives "5GHz".
QString without(QString s, std::initializer_list<QChar> chars)
{
    for (QChar c : chars)
        s.remove(c);
    return s;
}

// Empty text counts as digits only, which is why parseTerm checks for emptiness before reading a
// channel.
bool isDigitsOnly(const QString& s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Accepts digits and minus signs in any position, and integerValue later reads only a leading sign
// and the digits after it. Empty text passes too, so a bare ">=" becomes a valid comparison
// against 0.
bool isOperandText(const QString& s)
{
    for (QChar c : s) {
        if (c != u'-' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

// Compares whole slash-separated parts, case-sensitively: for "a/n/ac", the part "n" matches but
// "c" does not.
bool hasPart(const QString& slashJoined, const QString& part)
{
    for (QStringView p : QStringView(slashJoined).tokenize(u'/')) {
        if (p == part)
            return true;
    }
    return false;
}

bool containsCI(const QString& haystack, const QString& needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}

bool equalsCI(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A reduced term equal to one of these decides by PHY alone (phyDeciding).
const QVector<QString>& phyKeywords()
{
    static const QVector<QString> keywords{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("g"),
                                           QStringLiteral("n"), QStringLiteral("ac")};
    return keywords;
}

// Fills op, operand and percent from text such as ">=-70" (GreaterOrEqual, -70) or ">50%" (percent
// set, Greater, 50). isComparison is set first, so any early return leaves a comparison term that
// matches nothing.
void prepareComparison(SVFilterTerm& t)
{
    using Op = SVFilterTerm::Comparison;
    t.isComparison = true;
    QString s = t.text;
    // A lone ">" or "<" leaves op at None, and the term stays invalid.
    if (s.size() < 2)
        return;
    // Percent signs are trimmed from both ends, but only when the text ends with one.
    if (s.endsWith(u'%')) {
        t.percent = true;
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && s[begin] == u'%')
            ++begin;
        while (end > begin && s[end - 1] == u'%')
            --end;
        s = s.mid(begin, end - begin);
    }
    // The two-character operators must come first. If ">" were tested before ">=", it would remove
    // only the ">" and leave "=70", which fails isOperandText.
    static const std::pair<QString, Op> ops[] = {
        {QStringLiteral(">="), Op::GreaterOrEqual},
        {QStringLiteral("<="), Op::LessOrEqual},
        {QStringLiteral(">"), Op::Greater},
        {QStringLiteral("<"), Op::Less},
    };
    for (const auto& [text, op] : ops) {
        // contains and remove act anywhere in the text and on every occurrence of the operator,
        // not only at its start.
        if (s.contains(text)) {
            t.op = op;
            s.remove(text);
            break;
        }
    }
    if (t.op == Op::None)
        return;
    // Space between the operator and the number is allowed, as in "> -70". Anything else, such as
    // a unit suffix, makes the term invalid.
    s = trimmed(s);
    if (!isOperandText(s))
        return;
    t.operand = sv::integerValue(s);
    t.comparisonValid = true;
}

// Op::None yields false; matchTerm never passes None here, since comparisonValid needs an
// operator.
bool compare(SVFilterTerm::Comparison op, qint64 value, qint64 operand)
{
    using Op = SVFilterTerm::Comparison;
    switch (op) {
    case Op::GreaterOrEqual:
        return value >= operand;
    case Op::LessOrEqual:
        return value <= operand;
    case Op::Greater:
        return value > operand;
    case Op::Less:
        return value < operand;
    case Op::None:
        break;
    }
    return false;
}

} // namespace

// What one term may read, so the caller fetches no more of each record.
unsigned SVFilterExpression::neededFacts(const SVFilterTerm& t)
{
    using F = SVFilterFacts;
    // The checks follow matchTerm's order of deciding tests, and each deciding kind returns only
    // the field its own test reads.
    if (t.matchesAll)
        return 0;
    if (t.isComparison)
        return F::Rssi;
    if (t.security != SVFilterTerm::Security::None)
        return F::Security;
    if (t.phyDeciding)
        return F::Phy;
    // matchTerm tries every remaining term against the PHY parts first, so all of them need Phy.
    unsigned needed = F::Phy;
    // A quoted term first tries an exact BSSID match and then falls through, so it needs Bssid as
    // well as the fields of the later tests.
    if (t.quoted || t.bssidFragment)
        needed |= F::Bssid;
    if (t.bssidFragment)
        return needed;
    if (t.band != SVFilterTerm::Band::None)
        return needed | F::Band;
    if (t.widthCode != 0)
        return needed | F::Width;
    if (t.channel)
        return needed | F::Channel;
    // A plain text term reaches the text search over SSID, device name, annotations, vendor and
    // country code.
    return needed | F::Ssid | F::DeviceName | F::Annotations | F::Vendor | F::CountryCode;
}

namespace sv {

qint64 integerValue(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // Accumulate towards the sign's end so that the minimum itself is reachable.
    qint64 value = 0;
    // Reading stops at the first non-digit: "12ab" gives 12, and "ab" gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (negative) {
            // Example "-9223372036854775808": before the last digit the value is
            // -922337203685477580, which equals (min + 8) / 10. The step is allowed and lands
            // exactly on min; one more digit would return min.
            if (value < (min + digit) / 10)
                return min;
            value = value * 10 - digit;
        } else {
            // Example "9223372036854775808": before the last digit the value is
            // 922337203685477580, which exceeds (max - 8) / 10 = 922337203685477579, so max is
            // returned instead of overflowing.
            if (value > (max - digit) / 10)
                return max;
            value = value * 10 + digit;
        }
    }
    return value;
}

// Examples: 52 passes as a multiple of 4 within 36-64, 38 fails, 153 passes since (153 - 149) % 4
// == 0, and 144 fails as outside every range.
bool isValidFilterChannel(qint64 c)
{
    if (c >= 1 && c <= 14)
        return true;
    if (c >= 36 && c <= 64)
        return c % 4 == 0;
    if (c >= 100 && c <= 140)
        return c % 4 == 0;
    if (c >= 149 && c <= 177)
        return (c - 149) % 4 == 0;
    return false;
}

} // namespace sv

// Works out every record-independent fact of one term. A comparison or security keyword returns at
// once; for any other term the PHY, BSSID, band, width and channel facts are all filled, and
// matchTerm's order decides which of them counts.
SVFilterTerm SVFilterExpression::parseTerm(const QString& raw)
{
    SVFilterTerm t;
    QString s = trimmed(raw);
    // Only one leading "!" is taken: "!!x" becomes a negated term whose text is "!x".
    if (s.startsWith(u'!')) {
        t.negated = true;
        s = trimmed(s.mid(1));
    }
    t.text = s;
    // A term that is blank after the "!" matches every record, and passesTerm ignores its
    // negation.
    if (s.isEmpty()) {
        t.matchesAll = true;
        return t;
    }
    t.quoted = s.startsWith(u'"') && s.endsWith(u'"');
    // A comparison must be unquoted and begin with the operator; "\">5\"" is searched as text.
    if (!t.quoted && (s.startsWith(u'>') || s.startsWith(u'<'))) {
        prepareComparison(t);
        return t;
    }

    using Sec = SVFilterTerm::Security;
    // Spaces, quotes and dots are dropped before the case-insensitive keyword test, so "802.1X",
    // "\"WPA 2\"" and "Wpa2" each name a security kind.
    const QString securityWord = without(s, {u' ', u'"', u'.'});
    // Short words that end many names ("Tower", "Lowe's") are no keywords:
    // typed, they find names.
    static const std::pair<QString, Sec> securityWords[] = {
        {QStringLiteral("wpa"), Sec::WPA}, {QStringLiteral("wpa2"), Sec::WPA2}, {QStringLiteral("wep"), Sec::WEP},
        {QStringLiteral("psk"), Sec::PSK}, {QStringLiteral("8021X"), Sec::Dot1X},
        {QStringLiteral("wpa3"), Sec::WPA3},
    };
    for (const auto& [word, kind] : securityWords) {
        if (equalsCI(securityWord, word)) {
            t.security = kind;
            return t;
        }
    }

    // Example: "802.11ac" loses its dots to become "80211ac", then loses "80211" to leave "ac";
    // "11n" leaves "n".
    t.phyReduced = s;
    t.phyReduced.remove(u'.');
    t.phyReduced.remove(QStringLiteral("80211"));
    t.phyReduced.remove(QStringLiteral("11"));
    t.phyReduced = t.phyReduced.toLower();
    t.phyDeciding = phyKeywords().contains(t.phyReduced);

    t.exactText = t.quoted ? s.mid(1, s.size() - 2) : s;
    t.unquotedText = without(s, {u'"'});
    // An unquoted term with a colon, such as "00:1a", is read as part of a BSSID.
    t.bssidFragment = !t.quoted && s.contains(u':');

    // Example: "2.4 GHz" becomes "24GHz" and names the 2.4 GHz band.
    const QString bandWord = without(s, {u' ', u'.', u'"'});
    if (equalsCI(bandWord, QStringLiteral("24GHz")))
        t.band = SVFilterTerm::Band::TwoDotFour;
    else if (equalsCI(bandWord, QStringLiteral("5GHz")))
        t.band = SVFilterTerm::Band::Five;

    // Dots are kept here. "80 MHz" becomes "80MHz" and gives code 3, the width coding used by
    // SVFilterFacts.
    const QString widthWord = without(s, {u' ', u'"'});
    static const QString widths[] = {QStringLiteral("20MHz"), QStringLiteral("40MHz"), QStringLiteral("80MHz"),
                                     QStringLiteral("160MHz")};
    for (int i = 0; i < 4; ++i) {
        if (equalsCI(widthWord, widths[i]))
            t.widthCode = i + 1;
    }

    // The emptiness check matters because isDigitsOnly("") is true, as for the term "\"\"".
    // Example: "\"6\"" gives channel 6, while "38" is not a valid channel and stays a text search.
    if (!t.unquotedText.isEmpty() && isDigitsOnly(t.unquotedText)) {
        const qint64 channel = sv::integerValue(t.unquotedText);
        if (sv::isValidFilterChannel(channel))
            t.channel = channel;
    }
    return t;
}

// Blank terms are dropped, so "wpa,,wep" has two terms. A group left with no terms fails every
// record in matches, and m_needed gathers the fields of every term that is kept.
SVFilterExpression SVFilterExpression::parse(const QString& filter)
{
    SVFilterExpression e;
    for (const QString& group : filter.split(u'&')) {
        SVFilterGroup g;
        for (const QString& term : group.split(u',')) {
            if (trimmed(term).isEmpty())
                continue;
            g.terms.append(parseTerm(term));
            e.m_needed |= neededFacts(g.terms.last());
        }
        e.m_groups.append(std::move(g));
    }
    return e;
}

// The tests run in a fixed order, and the first deciding kind ends the test. matched stores the
// column bit and returns true; it is reached through &&, so mark is set only on a match.
bool SVFilterExpression::matchTerm(const SVFilterTerm& t, const SVFilterFacts& r, unsigned* mark)
{
    const auto matched = [mark](unsigned m) {
        *mark = m;
        return true;
    };
    *mark = 0;
    if (t.matchesAll)
        return true;

    if (t.isComparison) {
        if (!t.comparisonValid)
            return false;
        // With "%" the RSSI is compared as an unclamped quality percentage; otherwise it is
        // compared in its own units.
        const qint64 value = t.percent ? sv::signalQualityPercentUnclamped(r.rssiLast) : r.rssiLast;
        return compare(t.op, value, t.operand) && matched(MarkRssi);
    }

    using Sec = SVFilterTerm::Security;
    switch (t.security) {
    case Sec::WPA:
        return r.isWPA && matched(MarkSecurityMode);
    case Sec::WPA2:
        return r.isWPA2 && matched(MarkSecurityMode);
    case Sec::WPA3:
        return r.isWPA3 && matched(MarkSecurityMode);
    case Sec::WEP:
        return r.isWEP && matched(MarkSecurityMode);
    case Sec::PSK:
        return r.isPSK && matched(MarkSecurityMode);
    case Sec::Dot1X:
        return r.is80211X && matched(MarkSecurityMode);
    case Sec::None:
        break;
    }

    // This runs for every remaining term, so a non-keyword term whose reduced text equals one of
    // the record's PHY parts still matches here.
    if (hasPart(r.phyModeValue, t.phyReduced))
        return matched(MarkPhyMode);
    if (t.phyDeciding)
        return false;

    // A quoted term that is not the exact BSSID goes on to the later tests.
    if (t.quoted && equalsCI(r.bssid, t.exactText))
        return matched(MarkBssid);
    if (t.bssidFragment)
        return containsCI(r.bssid, t.text) && matched(MarkBssid);

    if (t.band == SVFilterTerm::Band::TwoDotFour)
        return r.is2Dot4GHz && matched(MarkChannelBand);
    if (t.band == SVFilterTerm::Band::Five)
        return r.is5GHz && matched(MarkChannelBand);

    if (t.widthCode != 0)
        return r.channelWidth == t.widthCode && matched(MarkChannelWidth);

    if (t.channel)
        return r.channel == *t.channel && matched(MarkChannel);

    // A quoted term must equal the whole value, ignoring case; an unquoted one may appear anywhere
    // in it.
    const auto textMatches = [&t](const QString& value) {
        return t.quoted ? equalsCI(value, t.exactText) : containsCI(value, t.text);
    };
    if (textMatches(r.ssid))
        return matched(MarkSsid);
    // Empty values are skipped, so a quoted empty term does not match a record merely because it
    // lacks a device name, note or vendor. The SSID is tested even when empty.
    if (!r.deviceName.isEmpty() && textMatches(r.deviceName))
        return matched(MarkDeviceName);
    if (!r.annotations.isEmpty() && textMatches(r.annotations))
        return matched(MarkAnnotations);
    if (!r.vendor.isEmpty() && textMatches(r.vendor))
        return matched(MarkVendor);
    // The country code must equal the whole unquoted term: "us" finds "US", but "u" does not.
    if (!r.countryCode.isEmpty() && equalsCI(r.countryCode, t.unquotedText))
        return matched(MarkCountryCode);
    return false;
}

// seen gathers the marks of all records, which are then or-ed into marks once; marks may be null.
std::vector<char> SVFilterExpression::evaluateTerm(const SVFilterTerm& t, const std::vector<SVFilterFacts>& records,
                                                   unsigned* marks)
{
    std::vector<char> flags(records.size());
    unsigned seen = 0;
    for (size_t i = 0; i < records.size(); ++i)
        flags[i] = passesTerm(t, records[i], &seen);
    if (marks)
        *marks |= seen;
    return flags;
}

bool SVFilterExpression::passesTerm(const SVFilterTerm& t, const SVFilterFacts& record, unsigned* marks)
{
    unsigned mark = 0;
    const bool match = matchTerm(t, record, &mark);
    *marks |= mark;
    // A matchesAll term passes regardless of "!"; otherwise the match is flipped by negation. The
    // mark is or-ed in before negation, so a negated term that matched still marks its column.
    return t.matchesAll || match != t.negated;
}

std::vector<char> SVFilterExpression::evaluate(const std::vector<SVFilterFacts>& records, unsigned* marks) const
{
    std::vector<char> result(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        result[i] = matches(records[i], marks);
    return result;
}

bool SVFilterExpression::matches(const SVFilterFacts& record, unsigned* marks) const
{
    // Groups are and-ed, the terms of a group or-ed.
    unsigned seen = 0;
    // An expression without groups passes every record.
    bool all = true;
    for (const SVFilterGroup& g : m_groups) {
        bool any = false;
        for (const SVFilterTerm& t : g.terms)
            any = passesTerm(t, record, &seen) || any; // every term, for its marks
        all = all && any;
    }
    if (marks)
        *marks |= seen;
    return all;
}

// Bit i of marks stands for names[i], so this order must follow the Mark enum. Example: MarkBssid
// | MarkSsid (bits 3 and 7) gives {"BSSID", "SSID"}.
QSet<QString> SVFilterExpression::columnIdentifiers(unsigned marks)
{
    static const QString names[] = {
        QStringLiteral("RSSI"),    QStringLiteral("SECURITY_MODE"), QStringLiteral("PHY_MODE"),
        QStringLiteral("BSSID"),   QStringLiteral("CHANNEL_BAND"),  QStringLiteral("CHANNEL_WIDTH"),
        QStringLiteral("CHANNEL"), QStringLiteral("SSID"),          QStringLiteral("DEVICE_NAME"),
        QStringLiteral("ANNOTATIONS"), QStringLiteral("VENDOR"),    QStringLiteral("CC"),
    };
    QSet<QString> ids;
    for (unsigned i = 0; i < std::size(names); ++i) {
        if (marks & (1u << i))
            ids.insert(names[i]);
    }
    return ids;
}
