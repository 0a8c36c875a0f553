#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace sv {

// Upper-case hex text of the bytes from offset up to offset + length (clipped
// to the data), with the separator between bytes. An offset at or past the
// end, or a negative offset or length, gives the empty text.
QString hexadecimalString(QByteArrayView data, qsizetype offset, qsizetype length, QStringView separator);
QString hexadecimalString(QByteArrayView data, qsizetype offset, qsizetype length);
QString hexadecimalString(QByteArrayView data);

// Text of a field decoded from a beacon (device names, WPS strings; the
// scan dictionary's SSID), the one rule for damaged text wherever such a
// field is shown: the text
// ends at the first zero byte, and the bytes before it must be well-formed
// UTF-8, else there is no text. Empty when there is none.
QString elementText(QByteArrayView bytes);

// Text of bytes that name something and must be shown whatever they hold
// (a network that broadcasts a name is not hidden): the text ends at the
// first zero byte; well-formed UTF-8 reads as text, and each other byte as
// "\x" and its two upper-case hex digits: Latin-1 "Café" (43 61 66 E9)
// gives "Caf\xE9".
QString legibleText(QByteArrayView bytes);

// The name an SSID element shows: its first 33 bytes at most, legibly.
QString ssidText(QByteArrayView body);

} // namespace sv
