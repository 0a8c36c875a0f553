#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace sv::bplist {

// A plain binary property list (no archive layout) as values, read by the
// bounded reader: dictionaries become QVariantMap, arrays and sets
// QVariantList, dates QDateTime (UTC). Objects visited and text and data
// copied out are counted against the list's size, so that shared references
// cannot multiply it. Invalid, with *error set, when damaged.
QVariant values(const QByteArray& data, QString* error = nullptr);

} // namespace sv::bplist
