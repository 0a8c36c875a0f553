/*
 * Turns bytes into display text: upper-case hex dumps, a strict UTF-8 decoding that gives no text
 * on any error, and a lenient one that keeps well-formed UTF-8 and spells every other byte in hex.
 * elementText() and legibleText() both cut at the first zero byte and keep a leading byte-order
 * mark as a character. legibleText() scans with wellFormedSequence() and passes each valid run to
 * the decoder, putting "\x" escapes built by hexadecimalString() between runs.
 */
#include "platform/DataAdditions.h"

#include <QStringDecoder>

#include <algorithm>

namespace sv {

QString hexadecimalString(QByteArrayView data, qsizetype offset, qsizetype length, QStringView separator)
{
    if (offset < 0 || length <= 0 || offset >= data.size())
        return {};
    // Ten bytes, offset 8 and length 5 give a count of 2.
    const qsizetype count = std::min(length, data.size() - offset);
    static constexpr char digits[] = "0123456789ABCDEF";
    const QString upperSeparator = separator.toString().toUpper();
    QString text;
    text.reserve(count * (2 + upperSeparator.size()));
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            text += upperSeparator;
        const auto byte = static_cast<unsigned char>(data[offset + i]);
        // High four bits first: 0xE9 gives "E" then "9".
        text += QLatin1Char(digits[byte >> 4]);
        text += QLatin1Char(digits[byte & 0x0F]);
    }
    return text;
}

QString hexadecimalString(QByteArrayView data, qsizetype offset, qsizetype length)
{
    return hexadecimalString(data, offset, length, QStringView());
}

QString hexadecimalString(QByteArrayView data)
{
    return hexadecimalString(data, 0, data.size(), QStringView());
}

QString elementText(QByteArrayView bytes)
{
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    // A leading byte-order mark is part of the name, not a hint to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    // Any invalid byte empties the whole result instead of yielding replacement characters.
    return utf8.hasError() ? QString() : text;
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of bytes, 0 when
// there is none (a stray, overlong, surrogate or cut sequence).
qsizetype wellFormedSequence(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // Leads C0, C1, F5 and above, and continuation bytes, start no sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and code
        // points past U+10FFFF (F4).
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not well-formed either.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

QString legibleText(QByteArrayView bytes)
{
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);
    // A leading byte-order mark is part of the name, as in elementText.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text;
    qsizetype start = 0; // of the well-formed run not yet added
    qsizetype i = 0;
    // The decoder only ever sees runs already checked, so it never meets an error.
    const auto addRun = [&] { text += utf8.decode(bytes.sliced(start, i - start)); };
    while (i < bytes.size()) {
        if (const qsizetype n = wellFormedSequence(bytes.sliced(i))) {
            i += n;
            continue;
        }
        addRun();
        // In 43 61 66 E9, E9 asks for three bytes but one remains, so "Caf" is added and then
        // "\xE9".
        text += QStringLiteral("\\x") + hexadecimalString(bytes, i, 1);
        start = ++i;
    }
    addRun();
    return text;
}

// The min keeps first() within a body shorter than the cap.
QString ssidText(QByteArrayView body) { return legibleText(body.first(std::min<qsizetype>(body.size(), 33))); }

} // namespace sv
