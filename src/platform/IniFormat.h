#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace sv {

// The INI text of the settings file, read and written in memory, in the
// layout Qt's QSettings gives such files ([General] first, then one section
// per first key component, keys and sections in sorted order, its escapes
// and "@" forms for bytes, lists, geometry and serialised variants), so that
// the files of earlier runs read the same and ours read the same in them.
//
// Bytes of a value Qt serialises ("@Variant(...)") are untrusted: they are
// handed to decodeVariant, which answers nothing when they hold no value.
struct IniReadResult {
    QVariantMap values;
    // A line the format cannot take (no "=", a section without "]"), or a
    // serialised value decodeVariant refused: what could be read is kept.
    bool damaged = false;
};
using IniVariantDecoder = std::function<std::optional<QVariant>(const QByteArray& bytes)>;
IniReadResult readIni(QByteArrayView text, const IniVariantDecoder& decodeVariant);

// The text of values, keyed as "section/key" or "key" (the [General] section).
QByteArray writeIni(const QVariantMap& values);

} // namespace sv
