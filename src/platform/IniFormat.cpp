/*
 * Converts between INI text in the layout QSettings uses and a map of keys to QVariants. readIni
 * makes two passes over the text with nextLine: the first finds the "[section]" headers and
 * gathers each section's raw lines under its key prefix, and the second splits each line at its
 * first '=' and decodes the key (unescapedKey) and the value (unescapedValue, then valueOfText or
 * valueOfList). A line it cannot read sets the result's damaged flag, and reading goes on with the
 * next line. writeIni groups normalized keys by their first component and writes each value
 * through textOfValue and appendEscapedText, the inverse of the readers. "@Variant(...)" bytes are
 * decoded only by the caller's IniVariantDecoder.
 */
#include "platform/IniFormat.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>


namespace sv {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes a char32_t so that both a byte from the reader and a UTF-16 unit from appendEscapedText
// can be tested.
bool isHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One logical line from *at on: leading blanks and ';' comment lines are
// skipped; a quoted part or a backslash carries it over a line end; a ';'
// outside quotes ends it. *equals is the offset of its first '=' outside
// quotes, -1 when none. False at the end of the text.
bool nextLine(QByteArrayView text, qsizetype* at, QByteArrayView* line, qsizetype* equals)
{
    const qsizetype size = text.size();
    bool inQuotes = false;
    *equals = -1;
    qsizetype start = *at;
    // Blanks here include line ends, so empty lines before a line are passed over too.
    while (start < size && isSpace(text[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = text[i++];
        if (c == '=') {
            if (!inQuotes && *equals == -1)
                *equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            // The byte after a backslash is taken as it is, so an escaped '"', ';', '=' or line
            // end neither toggles quotes, ends the line nor counts as the separator. A CR LF or LF
            // CR pair after it is swallowed whole, and the logical line continues on the next
            // physical one.
            if (i < size) {
                const char escaped = text[i++];
                if (i < size) {
                    const char next = text[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ';' as the first character makes a comment line: it is skipped to its end, along
            // with the blanks after it, and the line starts again there. For example ";
            // note\nkey=1" yields "key=1".
            if (i == start + 1) {
                while (i < size && text[i] != '\n' && text[i] != '\r')
                    ++i;
                while (i < size && isSpace(text[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                // A ';' later in the line, outside quotes, ends the line before it. The next call
                // then starts on that ';' and drops the rest as a comment, so "a=1 ;x" yields "a=1
                // ".
                --i;
                break;
            }
        }
    }
    *at = i;
    *line = text.sliced(start, i - start);
    // Turns the absolute offset of the '=' into one relative to the returned line.
    if (*equals >= 0)
        *equals -= start;
    return !line->isEmpty();
}

// A key or section name: '\' stands for '/', "%XX" and "%UXXXX" for a character.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' at the very end stays literal.
        if (c != u'%' || i == size - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        // "%U" takes four hex digits and a plain '%' takes two: "%20" gives a space, and "%U4E2D"
        // gives U+4E2D.
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        // When too few characters remain or they are not hex, the '%' is kept as text and decoding
        // resumes after it, so "%zz" stays "%zz".
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// The inverse of unescapedKey. '/' becomes '\', letters, digits, '_', '-' and '.' stay, any other
// character up to 0xFF becomes "%XX" (a space gives "%20", '%' gives "%25"), and anything above
// becomes "%UXXXX".
void appendEscapedKey(const QString& key, QByteArray& out)
{
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U";
            out += QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        }
    }
}

// Strips spaces and tabs from the end, but never at an index below limit, so blanks that came from
// escapes or quotes survive. For example "a\t " with limit 1 becomes "a".
void chopTrailingBlanks(QString& s, qsizetype limit)
{
    qsizetype n = s.size() - 1;
    while (n >= limit && (s[n] == u' ' || s[n] == u'\t'))
        s.truncate(n--);
}

// A value's text: quotes, escapes, and ',' outside quotes making a list.
// True when it is a list (in *list), else the text is in *text.
bool unescapedValue(QByteArrayView v, QString* text, QStringList* list)
{
    static constexpr char Escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    const qsizetype size = v.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < size && (v[i] == ' ' || v[i] == '\t'))
            ++i;
    };
    // A numeric escape: digits in the given base, as many as there are.
    const auto numeric = [&](char16_t value, int base) {
        for (int d; i < size && (d = base == 16 ? hexValue(v[i]) : octValue(v[i])) != -1; ++i)
            value = char16_t(value * base + d);
        *text += QChar(value);
    };
    skipBlanks();
    // chopLimit marks where trimming of trailing blanks must stop. Everything written by an escape
    // or a closing quote lies before it.
    qsizetype chopLimit = text->size();
    bool cutShort = false; // a value ending in an unfinished escape keeps its blanks
    while (i < size) {
        const char c = v[i];
        if (c == '\\') {
            if (++i >= size) {
                cutShort = true;
                break;
            }
            const char e = v[i++];
            bool named = false;
            for (const auto& escape : Escapes)
                if (e == escape[0]) {
                    *text += QLatin1Char(escape[1]);
                    named = true;
                    break;
                }
            if (named) {
                chopLimit = text->size();
                continue;
            }
            // A "\x" with no hex digit after it is dropped, and the next character is read as
            // plain text.
            if (e == 'x') {
                if (i >= size) {
                    cutShort = true;
                    break;
                }
                if (isHexDigit(char32_t(uchar(v[i])))) {
                    numeric(0, 16);
                    chopLimit = text->size();
                    continue;
                }
            } else if (const int o = octValue(e); o != -1) {
                numeric(char16_t(o), 8);
                chopLimit = text->size();
                continue;
            } else if ((e == '\n' || e == '\r') && i < size) {
                const char next = v[i];
                if ((next == '\n' || next == '\r') && next != e)
                    ++i;
            }
            chopLimit = text->size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text->size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(*text, chopLimit);
            if (!isList) {
                isList = true;
                list->clear();
            }
            list->append(*text);
            text->clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            // Copies a plain run up to the next backslash, quote or comma. These are ASCII bytes,
            // so a run never splits a UTF-8 sequence.
            qsizetype j = i + 1;
            while (j < size && v[j] != '\\' && v[j] != '"' && v[j] != ',')
                ++j;
            *text += fromUtf8(v.sliced(i, j - i));
            i = j;
        }
    }
    if (!cutShort && !quoted)
        chopTrailingBlanks(*text, chopLimit);
    if (isList)
        list->append(*text);
    return isList;
}

// "(a b c)" after a form's name: its space-separated arguments. A ')'
// before the end closes an argument without starting a new one, as in Qt.
QStringList arguments(const QString& s, qsizetype open)
{
    // For "@Rect(1 2 3 4)" with open at 5, the argument is appended once at the ')' without being
    // cleared, giving four items.
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s[i] == u')') {
            result.append(item);
        } else if (s[i] == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(s[i]);
        }
    }
    return result;
}

// A value's text as the typed value it stands for; nothing when it holds a
// serialised value that cannot be decoded.
std::optional<QVariant> valueOfText(const QString& s, const IniVariantDecoder& decodeVariant)
{
    // Text without a leading '@' is plain text.
    if (!s.startsWith(u'@'))
        return QVariant(s);
    if (s.endsWith(u')')) {
        // Skips the 11 characters of "@ByteArray(" and drops the ')'. toLatin1 turns each
        // character back into its byte, the inverse of textOfValue.
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
        if (s.startsWith(QLatin1String("@String(")))
            return QVariant(s.sliced(8).chopped(1));
        if (s.startsWith(QLatin1String("@Variant(")))
            return decodeVariant(QStringView(s).sliced(9).chopped(1).toLatin1());
        // The ')' is left in place: the stream reads only the bytes it needs, at the same stream
        // version textOfValue writes with.
        if (s.startsWith(QLatin1String("@DateTime("))) {
            // A date and time is of bounded size: its own reader checks it.
            const QByteArray bytes = QStringView(s).sliced(10).toLatin1();
            QDataStream stream(bytes);
            stream.setVersion(QDataStream::Qt_5_6);
            QVariant value;
            stream >> value;
            return value;
        }
        // A geometry form with the wrong number of arguments falls through below and is kept whole
        // as text.
        if (s.startsWith(QLatin1String("@Rect("))) {
            if (const QStringList a = arguments(s, 5); a.size() == 4)
                return QVariant(QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
        } else if (s.startsWith(QLatin1String("@Size("))) {
            if (const QStringList a = arguments(s, 5); a.size() == 2)
                return QVariant(QSize(a[0].toInt(), a[1].toInt()));
        } else if (s.startsWith(QLatin1String("@Point("))) {
            if (const QStringList a = arguments(s, 6); a.size() == 2)
                return QVariant(QPoint(a[0].toInt(), a[1].toInt()));
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // "@@" is the writer's escape for text that begins with '@': "@@home" reads back as "@home".
    if (s.startsWith(QLatin1String("@@")))
        return QVariant(s.sliced(1));
    return QVariant(s);
}

// A list's items; any item in an "@" form makes all of them typed values.
std::optional<QVariant> valueOfList(QStringList items, const IniVariantDecoder& decodeVariant)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].startsWith(u'@'))
            continue;
        // An "@@" item loses one '@' and stays text. The first item in any other "@" form sends
        // every item through valueOfText, and a single undecodable item makes the whole list
        // undecodable.
        if (items[i].size() >= 2 && items[i][1] == u'@') {
            items[i].remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString& item : std::as_const(items)) {
            std::optional<QVariant> value = valueOfText(item, decodeVariant);
            if (!value)
                return std::nullopt;
            values.append(*value);
        }
        return values;
    }
    return items;
}

// A key as QSettings looks it up: no empty components.
QString normalizedKey(const QString& key)
{
    // Drops empty components, so "a//b/" becomes "a/b".
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QString textOfValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1StringView(bytes) + u')';
    }
    // These types are written as their text. Text that contains a NUL goes in the "@String(...)"
    // form, and a leading '@' is doubled so the reader does not take it for a form, e.g. "@home"
    // becomes "@@home".
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = v.toString();
        if (text.contains(QChar::Null))
            return QLatin1String("@String(") + text + u')';
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    // Any other type is serialized with QDataStream. A QDateTime uses the Qt_5_6 version under
    // "@DateTime", and everything else uses Qt_4_0 under "@Variant". readIni decodes the first
    // itself and hands the second to the caller's decoder.
    default: {
        const bool isDate = v.typeId() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(isDate ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String(isDate ? "@DateTime(" : "@Variant(") + QLatin1StringView(bytes) + u')';
    }
    }
}

void appendEscapedText(const QString& s, QByteArray& out)
{
    // Serialised bytes are kept as bytes, every other text as UTF-8.
    const bool utf8 = !(s.startsWith(QLatin1String("@ByteArray(")) || s.startsWith(QLatin1String("@Variant("))
                        || s.startsWith(QLatin1String("@DateTime(")));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false; // "\x1" then "2" would read as "\x12"
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        // These force quotes because the reader ends a line at ';', splits a list at ',' and takes
        // the first '=' as the separator.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // Once set, the flag holds across a run of hex digits. For example NUL followed by "12" is
        // written as "\0\x31\x32".
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                out += toUtf8(QStringView(&qc, 1));
            } else {
                out += char(c);
            }
        }
    }
    // Quotes are also added when the written text starts or ends with a space, since the reader
    // trims blanks outside quotes. For example " a" is written as "\" a\"".
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

IniReadResult readIni(QByteArrayView text, const IniVariantDecoder& decodeVariant)
{
    IniReadResult result;

    // The text of each section, by its key prefix: a section named twice is
    // one, and sections are taken in the order of their names. A byte order
    // mark is passed over when looking for sections, yet stays in the text
    // of the first section, as Qt's own reader does.
    QMap<QString, QByteArray> sections;
    QString current;
    qsizetype currentStart = 0;
    const auto flush = [&](qsizetype end) {
        QByteArray& section = sections[current];
        if (!section.isEmpty())
            section += '\n';
        section += text.sliced(currentStart, end - currentStart);
    };
    // A UTF-8 byte order mark is skipped only for finding headers.
    qsizetype at = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QByteArrayView line;
    qsizetype equals = -1;
    // This pass looks only at header lines. The lines between headers are later sliced raw from
    // the text, so a header can sit anywhere in a continued line.
    while (nextLine(text, &at, &line, &equals)) {
        if (!line.startsWith('['))
            continue;
        // Text before the first header goes to the top-level section, whose prefix is empty.
        flush(line.data() - text.data());
        qsizetype close = line.indexOf(']');
        // A header with no ']' marks the text damaged and takes the rest of the line as its name.
        if (close < 0) {
            result.damaged = true;
            close = line.size();
        }
        const QByteArrayView name = line.first(close).sliced(1).trimmed();
        current.clear();
        // Any-case "general" is the top level, so its keys get no prefix. "[%General]" names a
        // real section called "General", the form writeIni uses for it.
        if (name.compare("general", Qt::CaseInsensitive) != 0) {
            current = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.sliced(1))
                                                                         : unescapedKey(name);
            current += u'/';
        }
        // The section's body starts after its header line.
        currentStart = at;
    }
    flush(text.size());

    QVariantMap parsed;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        const QByteArrayView section = it.value();
        qsizetype sectionAt = 0;
        while (nextLine(section, &sectionAt, &line, &equals)) {
            // A line with no '=' marks the text damaged and is skipped.
            if (equals < 0) {
                if (!line.startsWith(';'))
                    result.damaged = true;
                continue;
            }
            const QString key = it.key() + unescapedKey(line.first(equals).trimmed());
            QString single;
            QStringList list;
            // A value with an unquoted comma becomes a list, and anything else is single text.
            // Either may turn out undecodable, which marks the text damaged and drops the key.
            const std::optional<QVariant> value = unescapedValue(line.sliced(equals + 1), &single, &list)
                                                      ? valueOfList(list, decodeVariant)
                                                      : valueOfText(single, decodeVariant);
            if (!value) {
                result.damaged = true;
                continue;
            }
            parsed.insert(key, *value);
        }
    }
    // Each key as Qt looks it up: "a//b" finds "a/b", "" finds nothing.
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
        result.values.insert(it.key(), it.key().isEmpty() ? QVariant() : parsed.value(normalizedKey(it.key())));
    return result;
}

QByteArray writeIni(const QVariantMap& values)
{
    // Keys by section (the first component), both in sorted order.
    QMap<QString, QMap<QString, QVariant>> sections;
    // Keys are normalized first. A key with no '/' goes to the top-level section. "x/y/z" goes to
    // section "x" as key "y/z", which is written as "y\z".
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString key = normalizedKey(it.key());
        const qsizetype slash = key.indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(key, it.value());
        else
            sections[key.left(slash)].insert(key.sliced(slash + 1), it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name;
        appendEscapedKey(section.key(), name);
        // Separates sections with an empty line.
        if (section != sections.cbegin())
            out += '\n';
        // The top level is written as "[General]". A section that is really named "general" in any
        // case is written as "[%General]", so that reading it back does not merge it into the top
        // level.
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += '\n';
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            appendEscapedKey(it.key(), out);
            out += '=';
            const QVariant& value = it.value();
            // A list of one item is a serialised value: "a" alone reads as text.
            if (value.typeId() == QMetaType::QStringList
                || (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1)) {
                // The items are joined with ", " and each is escaped on its own. An empty list is
                // written as "@Invalid()".
                const QVariantList items = value.toList();
                if (items.isEmpty())
                    out += "@Invalid()";
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (i)
                        out += ", ";
                    appendEscapedText(textOfValue(items[i]), out);
                }
            } else {
                appendEscapedText(textOfValue(value), out);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace sv
