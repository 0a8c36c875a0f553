#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace sv::bplist {

inline constexpr quint64 HeaderSize = 8;
inline constexpr quint64 TrailerSize = 32;

// Object kinds, by the high nibble of the marker byte.
enum Marker : quint8 {
    Simple = 0x0, Int = 0x1, Real = 0x2, Date = 0x3, Data = 0x4, Ascii = 0x5, Utf16 = 0x6,
    Uid = 0x8, Array = 0xa, Set = 0xc, Dict = 0xd,
};

struct Object {
    quint8 type = 0;   // high nibble
    quint8 low = 0;    // low nibble
    quint64 count = 0; // elements, bytes or UTF-16 units
    quint64 body = 0;  // position after the marker (and count)
};

// A dictionary in the file: its key refs, then its value refs.
struct Dictionary {
    quint64 count = 0;
    quint64 keys = 0;
    quint64 values(int refSize) const { return keys + count * quint64(refSize); }
};

// The bytes of a mapped file can change under the reader (another program
// writing the file in place): each value is copied out once, and only the
// copy is checked and used. The empty asm keeps the compiler from reading
// the file again in place of the copy.
template <typename T>
T loadOnce(const uchar* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    asm volatile("" : "+r"(value));
    return value;
}

// The list's bytes and layout: what readers of one file side by side share.
struct Layout {
    QByteArray data;              // holds the bytes unless they are a mapping
    const uchar* bytes = nullptr;
    quint64 size = 0;
    bool mapped = false;          // bytes are a mapping of the file
    const char* what = "archive"; // what the messages call the file

    int offsetSize = 0;
    int refSize = 0;
    quint64 objectCount = 0;
    quint64 tableOffset = 0; // objects lie in [HeaderSize, tableOffset)
};

// Reads a binary property list's objects straight from its bytes, building
// no tree. The bytes are untrusted: every offset, reference, count and type
// is checked against the file, and a damaged list sets a failure with a
// message instead of crashing; the first failure is kept. Work is bounded:
// each object visited and each byte of text or data copied out is spent from
// a budget set by the file's size.
class Reader : public Layout {
public:
    virtual ~Reader() = default;

    bool fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    bool damaged(const char* why);
    bool ok() const { return error.isEmpty(); }

    // Checks the header and trailer and sets the budgets; top: the top object.
    bool openTrailer(quint64& top);

    // A big-endian number of n bytes at at, which must end by limit.
    bool readBig(quint64 at, int n, quint64& value, quint64 limit)
    {
        value = 0;
        if (at > limit || quint64(n) > limit - at)
            return damaged("a value lies outside the file");
        const uchar* p = bytes + at;
        switch (n) {
        case 1: value = loadOnce<quint8>(p); break;
        case 2: value = qFromBigEndian(loadOnce<quint16>(p)); break;
        case 4: value = qFromBigEndian(loadOnce<quint32>(p)); break;
        case 8: value = qFromBigEndian(loadOnce<quint64>(p)); break;
        default:
            for (int i = 0; i < n; ++i)
                value = (value << 8) | loadOnce<quint8>(p + i);
        }
        return true;
    }
    bool ref(quint64 at, quint64& value) { return readBig(at, refSize, value, tableOffset); }
    // Ref i of a list of refs.
    bool refAt(quint64 list, quint64 i, quint64& value) { return ref(list + i * quint64(refSize), value); }

    // The object a ref names, its size checked against the file.
    bool object(quint64 ref, Object& o);
    bool dictionary(quint64 ref, Dictionary& dict);

    bool integer(const Object& o, qint64& value);
    bool real(const Object& o, double& value);
    QString string(const Object& o);
    static bool isString(const Object& o) { return o.type == Ascii || o.type == Utf16; }
    // A stored scalar read as an integer: flags as 0 or 1, reals truncated.
    qint64 integerOf(const Object& o);
    // A plain scalar, string or data object as a value; text and data spend
    // from the byte budget.
    QVariant scalar(const Object& o);
    // Seconds since 2001-01-01 as a date (UTC); damage when out of range.
    QVariant dateFrom(double seconds);

    // Whether o is text and its text is text (UTF-8).
    bool textIs(const Object& o, std::string_view text);
    // Whether the text of the key object at keyRef is key (UTF-8).
    bool keyMatches(quint64 keyRef, std::string_view key, bool& matches);
    // The count refs at at, copied out of the file once; the caller has
    // checked that they lie inside it.
    void copyRefs(quint64 at, quint64 count, std::string& into) const
    {
        into.assign(reinterpret_cast<const char*>(bytes + at), size_t(count) * size_t(refSize));
    }
    // Ref i of refs copied out.
    quint64 refIn(std::string_view refs, quint64 i) const
    {
        const uchar* p = reinterpret_cast<const uchar*>(refs.data()) + i * quint64(refSize);
        switch (refSize) {
        case 1: return p[0];
        case 2: return qFromBigEndian<quint16>(p);
        case 4: return qFromBigEndian<quint32>(p);
        default: {
            quint64 value = 0;
            for (int b = 0; b < refSize; ++b)
                value = (value << 8) | p[b];
            return value;
        }
        }
    }

    bool spend()
    {
        if (budget == 0)
            refill(0);
        if (budget == 0)
            return damaged("too many shared references");
        --budget;
        ++spent;
        return true;
    }
    bool spendBytes(quint64 n)
    {
        if (n > byteBudget)
            refill(n);
        if (n > byteBudget)
            return damaged("too many shared references");
        byteBudget -= n;
        bytesSpent += n;
        return true;
    }

    QString error;
    quint64 budget = 0;     // objects left to visit; bounds shared-reference blow-up
    quint64 spent = 0;      // objects visited in all
    quint64 byteBudget = 0; // text and data bytes left to copy out; honest files
                            // share short names, so a small multiple of the file
    quint64 bytesSpent = 0; // text and data bytes copied out in all

protected:
    // A budget ran out: a reader that shares one with others may take more.
    virtual void refill(quint64 bytesWanted) { Q_UNUSED(bytesWanted); }

private:
    bool offsetOf(quint64 ref, quint64& offset);
};

// Inline: every value read passes here, millions of times for a survey.
inline bool Reader::offsetOf(quint64 ref, quint64& offset)
{
    if (ref >= objectCount)
        return damaged("an object reference is out of range");
    if (!readBig(tableOffset + ref * quint64(offsetSize), offsetSize, offset, size - TrailerSize))
        return false;
    if (offset < HeaderSize || offset >= tableOffset)
        return damaged("an object offset is out of range");
    return true;
}

inline bool Reader::object(quint64 ref, Object& o)
{
    quint64 at = 0;
    if (!offsetOf(ref, at))
        return false;
    const quint8 marker = loadOnce<quint8>(bytes + at++);
    o.type = marker >> 4;
    o.low = marker & 0x0f;
    o.count = o.low;
    quint64 unit = 0;
    switch (o.type) {
    case Data: case Ascii: unit = 1; break;
    case Utf16: unit = 2; break;
    case Array: case Set: unit = quint64(refSize); break;
    case Dict: unit = 2 * quint64(refSize); break;
    case Int:
        if (o.low > 4)
            return damaged("an integer has an unknown size");
        unit = 0;
        o.count = quint64(1) << o.low;
        break;
    case Real:
        if (o.low != 2 && o.low != 3)
            return damaged("a real number has an unknown size");
        o.count = quint64(1) << o.low;
        break;
    case Date:
        if (o.low != 3)
            return damaged("a date has an unknown size");
        o.count = 8;
        break;
    case Uid:
        o.count = quint64(o.low) + 1;
        if (o.count > 8)
            return damaged("a reference has an unknown size");
        break;
    case Simple:
        if (marker != 0x00 && marker != 0x08 && marker != 0x09)
            return damaged("an object has an unknown type");
        break;
    default:
        return damaged("an object has an unknown type");
    }
    if (unit && o.low == 0x0f) {
        if (at >= tableOffset)
            return damaged("a count lies outside the file");
        const quint8 countMarker = loadOnce<quint8>(bytes + at++);
        if ((countMarker >> 4) != Int || (countMarker & 0x0f) > 3)
            return damaged("a count is not an integer");
        if (!readBig(at, 1 << (countMarker & 0x0f), o.count, tableOffset))
            return false;
        at += quint64(1) << (countMarker & 0x0f);
    }
    o.body = at;
    const quint64 length = unit ? unit : 1;
    const quint64 room = tableOffset - at;
    if (o.type == Simple)
        return true;
    if (unit ? o.count > room / length : o.count > room)
        return damaged("an object is larger than the file");
    return true;
}

inline bool Reader::integer(const Object& o, qint64& value)
{
    quint64 raw = 0;
    if (o.count == 16) {
        quint64 high = 0;
        if (!readBig(o.body, 8, high, tableOffset) || !readBig(o.body + 8, 8, raw, tableOffset))
            return false;
        if (high != 0 || raw > quint64(std::numeric_limits<qint64>::max()))
            return damaged("an integer is too large");
        value = qint64(raw);
        return true;
    }
    if (!readBig(o.body, int(o.count), raw, tableOffset))
        return false;
    value = qint64(raw); // 1, 2 and 4 bytes are unsigned, 8 bytes signed
    return true;
}

inline qint64 Reader::integerOf(const Object& o)
{
    switch (o.type) {
    case Int: {
        qint64 v = 0;
        return integer(o, v) ? v : 0;
    }
    case Simple:
        if (o.low == 8 || o.low == 9)
            return o.low == 9;
        break;
    case Real: {
        double v = 0;
        if (!real(o, v))
            return 0;
        if (std::isfinite(v) && std::fabs(v) < 9.2e18)
            return qint64(v);
        damaged("an integer is out of range");
        return 0;
    }
    default:
        break;
    }
    damaged("an integer value has the wrong type");
    return 0;
}

inline bool Reader::textIs(const Object& o, std::string_view text)
{
    if (o.type == Ascii)
        return o.count == text.size() && std::memcmp(bytes + o.body, text.data(), text.size()) == 0;
    // Text of n UTF-8 bytes has at most n UTF-16 units: longer text cannot match.
    return o.type == Utf16 && o.count <= text.size()
           && string(o) == QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace sv::bplist
