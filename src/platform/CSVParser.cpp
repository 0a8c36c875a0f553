/*
 * Parses CSV text by recursive descent over one position, m_pos: each parse rule either consumes
 * input and returns a result or returns nothing. run() resets the position, refuses over-long text
 * and calls parseFile(), which reads an optional header (replacing the shared Source with its
 * names), then records separated by runs of line breaks, either collecting them or handing each to
 * the receiver. Records keep only offsets into the shared text, plus any quoted field that had to
 * be unescaped, so name() and value() resolve against that Source. After a run, stopPosition() and
 * stoppedEarly() tell where parsing ended.
 */
#include "platform/CSVParser.h"

#include <QtGlobal>

namespace sv {

namespace {

QString generatedName(qsizetype index)
{
    // Generated names count from one: index 0 gives FIELD_1.
    return QStringLiteral("FIELD_%1").arg(index + 1);
}

} // namespace

// ---- record ----

QString CSVRecord::name(qsizetype index) const
{
    return index < m_source->names.size() ? m_source->names.at(index) : generatedName(index);
}

QString CSVRecord::value(qsizetype index) const
{
    const Field& f = m_fields[size_t(index)];
    // The Unescaped bit cannot be a real length because MaximumLength keeps every offset below it.
    if (f.length & Unescaped)
        return m_unescaped.at(qsizetype(f.start));
    return m_source->text.mid(qsizetype(f.start), qsizetype(f.length));
}

qsizetype CSVRecord::indexOf(const QString& name) const
{
    const QStringList& names = m_source->names;
    // A generated name is unique and lies after every given one.
    if (name.startsWith(u"FIELD_")) {
        bool ok = false;
        const qsizetype n = name.mid(6).toLongLong(&ok);
        // With 2 given names and 5 fields, "FIELD_4" gives n 4, inside both bounds, and
        // regenerates to the same text, so index 3; the round trip rejects spellings such as
        // "FIELD_04". A number within the given names falls through to the search, since a given
        // name may look generated.
        if (ok && n > names.size() && n <= size() && generatedName(n - 1) == name)
            return n - 1;
    }
    // Searched from the end so the last field of a repeated name wins, and only over fields this
    // record has.
    for (qsizetype i = std::min(size(), names.size()) - 1; i >= 0; --i)
        if (names.at(i) == name)
            return i;
    return -1;
}

QString CSVRecord::value(const QString& name) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? QString() : value(i);
}

QVariantMap CSVRecord::toMap() const
{
    QVariantMap map;
    for (qsizetype i = 0; i < size(); ++i)
        map.insert(name(i), value(i));
    return map;
}

// ---- parser ----

CSVParser::CSVParser(const QString& csvString, const QString& separator, bool hasHeader,
                     const QStringList& fieldNames)
    : m_csvString(csvString),
      m_separator(separator),
      m_hasHeader(hasHeader),
      m_source(std::make_shared<CSVRecord::Source>(CSVRecord::Source{csvString, fieldNames})),
      m_separatorIsSingleChar(separator.size() == 1)
{
    // An empty separator would match everywhere without advancing, so parseHeader() and
    // parseRecord() would never stop; quotes and newlines would clash with quoting and record
    // breaks.
    bool valid = !separator.isEmpty() && !separator.contains(QLatin1Char('"'));
    for (QChar c : separator)
        valid = valid && !isNewline(c);
    if (!valid)
        qFatal("CSV separator string must not be empty and must not contain the double quote character or "
               "newline characters.");
}

bool CSVParser::isNewline(QChar c)
{
    const char16_t u = c.unicode();
    // LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool CSVParser::isEndTextCharacter(QChar c) const
{
    // Only the separator's first character stops plain text; parseTextData() checks whether the
    // rest follows.
    return isNewline(c) || c == QLatin1Char('"') || c == m_separator.at(0);
}

QStringList CSVParser::fieldNames() const
{
    QStringList names = m_source->names;
    for (qsizetype i = names.size(); i < m_widest; ++i)
        names.append(generatedName(i));
    return names;
}

std::optional<QList<CSVParser::Record>> CSVParser::arrayOfParsedRows()
{
    return run(nullptr);
}

void CSVParser::parseRowsForReceiver(const Receiver& receiver)
{
    run(&receiver);
}

std::optional<QList<CSVParser::Record>> CSVParser::run(const Receiver* receiver)
{
    // Reset so the same parser can run again; the stop fields always describe the latest run.
    m_pos = 0;
    // Field offsets are quint32 with the top bit used as a flag, so longer text could not be
    // addressed.
    if (m_csvString.size() > MaximumLength) {
        m_stopPosition = 0;
        m_stoppedEarly = true;
        return std::nullopt;
    }
    m_receiver = receiver;
    if (m_skipsLeadingLineBreaks)
        parseLineSeparator();
    auto rows = parseFile();
    m_stopPosition = m_pos;
    m_stoppedEarly = !atEnd();
    m_receiver = nullptr;
    return rows;
}

std::optional<QList<CSVParser::Record>> CSVParser::parseFile()
{
    if (m_hasHeader) {
        auto header = parseHeader();
        if (!header)
            return std::nullopt;
        // The header's names replace those given to the constructor, and the width count starts
        // again.
        m_source = std::make_shared<CSVRecord::Source>(CSVRecord::Source{m_csvString, *header});
        m_widest = 0;
        // A header must be followed by a line break; a text holding only a header yields nothing.
        if (!parseLineSeparator())
            return std::nullopt;
    }
    QList<Record> records;
    auto record = parseRecord();
    if (!record)
        return std::nullopt;
    while (record) {
        if (m_receiver)
            (*m_receiver)(*record);
        else
            records.append(std::move(*record));
        // A record not followed by a line break ends the parse here; run() then reports
        // stoppedEarly unless this is the end.
        if (!parseLineSeparator())
            break;
        record = parseRecord();
    }
    if (m_receiver)
        return std::nullopt;
    return records;
}

std::optional<QStringList> CSVParser::parseHeader()
{
    auto name = parseName();
    if (!name)
        return std::nullopt;
    QStringList names{*name};
    // parseName() fails only where no field can start, such as at an unclosed quote, which ends
    // the header there.
    while (parseSeparator()) {
        name = parseName();
        if (!name)
            break;
        names.append(*name);
    }
    return names;
}

std::optional<CSVParser::Record> CSVParser::parseRecord()
{
    // Reached at a line break only at the very start, since parseFile() consumes breaks between
    // records, so a text opening with a line break yields no records.
    if (parseLineSeparator() || atEnd())
        return std::nullopt;
    Record record;
    auto field = parseField(record.m_unescaped);
    if (!field)
        return std::nullopt;
    record.m_source = m_source;
    for (;;) {
        record.m_fields.push_back(*field);
        if (!parseSeparator())
            break;
        field = parseField(record.m_unescaped);
        if (!field)
            break;
    }
    // Trims the spare capacity so each kept record holds just its fields.
    record.m_fields.shrink_to_fit();
    m_widest = std::max(m_widest, record.size());
    return record;
}

std::optional<QString> CSVParser::parseName()
{
    QStringList unescaped;
    const auto field = parseField(unescaped);
    if (!field)
        return std::nullopt;
    return text(*field, unescaped);
}

QString CSVParser::text(const Field& field, const QStringList& unescaped) const
{
    if (field.length & CSVRecord::Unescaped)
        return unescaped.at(qsizetype(field.start));
    return m_csvString.mid(qsizetype(field.start), qsizetype(field.length));
}

std::optional<CSVParser::Field> CSVParser::parseField(QStringList& unescaped)
{
    // Quoted first, then plain text, then an empty field.
    if (auto escaped = parseEscaped(unescaped))
        return escaped;
    if (auto plain = parseNonEscaped())
        return plain;
    // An empty field has length 0 at the current position, as in "a,,b".
    if (atEnd() || atSeparator() || isNewline(m_csvString.at(m_pos)))
        return Field{quint32(m_pos), 0};
    return std::nullopt;
}

std::optional<CSVParser::Field> CSVParser::parseEscaped(QStringList& unescaped)
{
    const qsizetype start = m_pos;
    if (!parseDoubleQuote())
        return std::nullopt;
    // Separators and line breaks inside the quotes are text; two double
    // quotes are one. The text is unescaped as it is read, in one pass: a
    // field of millions of doubled quotes costs no more than its length.
    const QStringView all(m_csvString);
    QString text;
    bool doubled = false;
    qsizetype piece = start + 1; // the text not yet copied begins here
    for (;;) {
        const qsizetype quote = m_csvString.indexOf(QLatin1Char('"'), m_pos);
        if (quote < 0)
            break;
        m_pos = quote;
        // For "a""b", the first quote found is doubled: "a" and one quote are copied, piece moves
        // past both quotes; the closing quote then adds "b", giving a"b.
        if (quote + 1 < m_csvString.size() && m_csvString.at(quote + 1) == QLatin1Char('"')) {
            if (!doubled)
                text.reserve(quote - start);
            doubled = true;
            text.append(all.sliced(piece, quote + 1 - piece)); // up to and with one quote
            piece = quote + 2;
            m_pos += 2;
            continue;
        }
        ++m_pos; // the closing quote
        if (!doubled)
            return Field{quint32(start + 1), quint32(quote - start - 1)};
        text.append(all.sliced(piece, quote - piece));
        text.squeeze();
        unescaped.append(std::move(text));
        // The flag alone as length marks start as an index into unescaped.
        return Field{quint32(unescaped.size() - 1), CSVRecord::Unescaped};
    }
    // Back to the opening quote, so the parse stops there: a field
    // without its closing quote is not read as an empty one.
    m_pos = start;
    return std::nullopt;
}

std::optional<CSVParser::Field> CSVParser::parseNonEscaped()
{
    return parseTextData();
}

bool CSVParser::parseDoubleQuote()
{
    if (atEnd() || m_csvString.at(m_pos) != QLatin1Char('"'))
        return false;
    ++m_pos;
    return true;
}

bool CSVParser::atSeparator() const
{
    return QStringView(m_csvString).mid(m_pos).startsWith(m_separator);
}

bool CSVParser::parseSeparator()
{
    if (!atSeparator())
        return false;
    m_pos += m_separator.size();
    return true;
}

bool CSVParser::parseLineSeparator()
{
    const qsizetype start = m_pos;
    while (!atEnd() && isNewline(m_csvString.at(m_pos)))
        ++m_pos;
    return m_pos != start;
}

std::optional<CSVParser::Field> CSVParser::parseTextData()
{
    const qsizetype start = m_pos;
    for (;;) {
        while (!atEnd() && !isEndTextCharacter(m_csvString.at(m_pos)))
            ++m_pos;
        // With a one-character separator every stop is a true end of the text.
        if (m_separatorIsSingleChar || atEnd())
            break;
        // A longer separator's first character is text unless the whole
        // separator follows.
        if (m_csvString.at(m_pos) == m_separator.at(0) && !atSeparator()) {
            ++m_pos;
            continue;
        }
        break;
    }
    // Nothing is returned for empty text so parseField() can try the empty-field case.
    if (m_pos == start)
        return std::nullopt;
    return Field{quint32(start), quint32(m_pos - start)};
}

} // namespace sv
