/*
 * Implements the out-of-line parts of the binary property list Reader: checking the header and
 * trailer, opening dictionaries, and turning number, date, text and data objects into values.
 * openTrailer must run first, because it sets the sizes, object count, table offset and budgets
 * that every later read checks against. Damage goes through fail(), which keeps only the first
 * message. Text and data copies are charged to the byte budget before they are made.
 */
#include "platform/BinaryPlistReader.h"

#include "platform/KeyedArchiverFormat.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace sv::bplist {

bool Reader::damaged(const char* why)
{
    return fail(QStringLiteral("The %1 is damaged: %2.").arg(QLatin1String(what), QLatin1String(why)));
}

bool Reader::openTrailer(quint64& top)
{
    // The smallest acceptable list is 41 bytes: the 8-byte header, the 32-byte trailer and at
    // least one object byte.
    if (size < HeaderSize + TrailerSize + 1)
        return damaged("the file is too short");
    if (std::memcmp(bytes, "bplist00", HeaderSize) != 0)
        return fail(QStringLiteral("The file is not a property list."));
    uchar t[TrailerSize];
    std::memcpy(t, bytes + size - TrailerSize, TrailerSize);
    asm volatile("" : : "r"(t) : "memory"); // read from the copy only
    // The trailer holds the offset and ref sizes at bytes 6 and 7, then three 8-byte big-endian
    // fields: object count, top object and offset table position.
    offsetSize = t[6];
    refSize = t[7];
    auto big8 = [](const uchar* p) {
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | p[i];
        return v;
    };
    objectCount = big8(t + 8);
    top = big8(t + 16);
    tableOffset = big8(t + 24);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return damaged("the trailer names impossible sizes");
    if (objectCount == 0 || top >= objectCount)
        return damaged("the trailer's object count is wrong");
    const quint64 end = size - TrailerSize;
    // Dividing instead of multiplying avoids overflow. For example, with size 100 the end is 68; a
    // table at 60 with offsetSize 2 has room for at most 4 entries.
    if (tableOffset < HeaderSize + 1 || tableOffset > end
        || objectCount > (end - tableOffset) / quint64(offsetSize))
        return damaged("the offset table lies outside the file");
    // Each reference costs at least a byte, so reading every object once per
    // reference stays far below this.
    budget = 4 * size + (1u << 16);
    // For a 1000-byte file this gives 69536 object visits and 81536 text and data bytes.
    byteBudget = 16 * size + (1u << 16);
    return true;
}

bool Reader::dictionary(quint64 ref, Dictionary& dict)
{
    Object o;
    if (!object(ref, o))
        return false;
    if (o.type != Dict)
        return damaged("an archived object is not a dictionary");
    dict.count = o.count;
    // The key refs start at the body, and the value refs follow them (see Dictionary::values).
    dict.keys = o.body;
    return true;
}

bool Reader::real(const Object& o, double& value)
{
    quint64 raw = 0;
    if (!readBig(o.body, int(o.count), raw, tableOffset))
        return false;
    // object() allows only 4 or 8 bytes here, so a 4-byte value is a float widened to double and
    // anything else is the raw bits of a double.
    if (o.count == 4) {
        const quint32 bits = quint32(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        value = f;
    } else {
        std::memcpy(&value, &raw, sizeof value);
    }
    return true;
}

QString Reader::string(const Object& o)
{
    const char* text = reinterpret_cast<const char*>(bytes + o.body);
    if (o.type == Ascii)
        return QString::fromLatin1(text, qsizetype(o.count));
    // UTF-16 text is stored big-endian, so each unit is built from two bytes. object() has already
    // bounded count against the file.
    QString result(qsizetype(o.count), Qt::Uninitialized);
    for (quint64 i = 0; i < o.count; ++i)
        result[qsizetype(i)] = QChar(char16_t((bytes[o.body + 2 * i] << 8) | bytes[o.body + 2 * i + 1]));
    return result;
}

QVariant Reader::scalar(const Object& o)
{
    switch (o.type) {
    case Simple:
        // Marker 0x00 is null and gives an invalid QVariant; 0x08 is false and 0x09 is true.
        return o.low == 0 ? QVariant() : QVariant(o.low == 9);
    case Int: {
        qint64 v = 0;
        return integer(o, v) ? QVariant(qlonglong(v)) : QVariant();
    }
    case Real: {
        double v = 0;
        return real(o, v) ? QVariant(v) : QVariant();
    }
    case Date: {
        double v = 0;
        return real(o, v) ? dateFrom(v) : QVariant();
    }
    case Ascii:
    case Utf16:
        if (!spendBytes(o.type == Utf16 ? 2 * o.count : o.count))
            return {};
        return string(o);
    case Data:
        if (!spendBytes(o.count))
            return {};
        return QByteArray(reinterpret_cast<const char*>(bytes + o.body), qsizetype(o.count));
    default:
        damaged("an archived value has the wrong type");
        return {};
    }
}

QVariant Reader::dateFrom(double seconds)
{
    const double msecs = seconds * 1000.0;
    // Roughly years -200000 to 200000, what QDateTime holds.
    if (!std::isfinite(msecs) || std::fabs(msecs) > 6.0e18 / 1000.0) {
        damaged("a date is out of range");
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(keyedarchive::ReferenceDateMSecs + qint64(std::llround(msecs)), Qt::UTC);
}

bool Reader::keyMatches(quint64 keyRef, std::string_view key, bool& matches)
{
    Object o;
    if (!object(keyRef, o))
        return false;
    if (!isString(o))
        return damaged("a dictionary key is not text");
    // This returns false only for damage; whether the key matched goes into matches.
    matches = textIs(o, key);
    return true;
}

} // namespace sv::bplist
