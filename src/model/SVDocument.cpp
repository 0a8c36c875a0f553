/*
 * Saves and loads a survey document: the network records plus an optional last scan time, kept in
 * a keyed archive under a dictionary named root. Saving runs encode, then KeyedArchiver::finish,
 * then FileWriter::commit, and cancels the writer if finishing fails. Loading maps the file once,
 * checks the root, and reads the networks array with per-element callbacks run concurrently,
 * dropping records of another class or without a BSSID or channel. Failures go out through an
 * optional error string.
 */
#include "model/SVDocument.h"

#include "model/SVNetwork.h"
#include "platform/FileWriter.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MappedFile.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace SVDocument {

void encode(sv::KeyedArchiver& coder, const SVNetworkList& networks,
            const QDateTime& lastScanTime)
{
    coder.beginDictionary("root");
    coder.beginArray("networks");
    // Null entries in the list are skipped, so the saved array can be shorter than the list.
    for (const auto& network : networks)
        if (network)
            coder.appendArchivable(*network);
    coder.endArray();
    // A dictionary holds no nil: without a scan time the key is left out.
    if (lastScanTime.isValid())
        coder.encodeDate("lastScanTime", lastScanTime);
    coder.endDictionary();
}

bool write(const QString& path, const SVNetworkList& networks, const QDateTime& lastScanTime,
           QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    sv::FileWriter writer(path);
    if (!writer.open())
        return fail(writer.errorString());
    sv::KeyedArchiver coder(writer.device());
    encode(coder, networks, lastScanTime);
    if (!coder.finish()) {
        writer.cancel();
        return fail(writer.errorString().isEmpty() ? coder.errorString() : writer.errorString());
    }
    if (!writer.commit())
        return fail(writer.errorString());
    return true;
}

std::optional<Content> decode(sv::KeyedUnarchiver& coder, QString* error)
{
    auto fail = [&](const QString& message) -> std::optional<Content> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (coder.failed())
        return fail(coder.errorString());
    SVNetwork::registerArchivedClassNames(coder);
    Content content;
    bool hasNetworks = false;
    const bool isDictionary = coder.decodeDictionaryWith("root", [&](sv::KeyedUnarchiver& root) {
        // A negative count means the key is absent: hasNetworks stays false and decode fails with
        // the no-list message; an empty array (count 0) is accepted and yields no networks.
        const qsizetype count = root.countForKey("networks");
        if (count < 0)
            return;
        hasNetworks = true;
        // Records are read side by side, each into its own place.
        std::vector<std::shared_ptr<SVNetwork>> records(static_cast<std::size_t>(count));
        root.decodeArrayOfObjectsConcurrently("networks", [&](qsizetype i, sv::KeyedUnarchiver& element) {
            // The array is read again here: a file changed in between may
            // have grown it (and fails the read in the end).
            if (static_cast<std::size_t>(i) >= records.size())
                return;
            if (!SVNetwork::isArchivedClass(element.classChain()))
                return;
            auto record = SVNetwork::initWithCoder(element);
            // Each callback writes only slot i, so no two threads share a slot and file order
            // survives the concurrent read; a rejected element leaves its slot null, and the loop
            // below skips it.
            if (record && !record->bssid().isEmpty() && record->channel() != 0)
                records[static_cast<std::size_t>(i)] = std::move(record);
            // What a record was read from is not needed again.
            element.releaseReadPages();
        });
        content.networks.reserve(count);
        for (auto& record : records)
            if (record)
                content.networks.append(std::move(record));
        if (root.containsValueForKey("lastScanTime")) {
            content.lastScanTime = root.decodeDate("lastScanTime");
            // A present but unreadable date fails the whole read, unless the coder has already
            // failed, in which case its earlier error is kept.
            if (!content.lastScanTime.isValid() && !root.failed())
                root.fail(QStringLiteral("The document's last scan time is not a date."));
        }
    });
    // Coder failure is checked first, so an error raised inside the root callback is reported
    // ahead of the not-a-dictionary and no-networks messages.
    if (coder.failed())
        return fail(coder.errorString());
    if (!isDictionary)
        return fail(QStringLiteral("The archive's root is not a dictionary."));
    if (!hasNetworks)
        return fail(QStringLiteral("The document holds no list of networks."));
    return content;
}

std::optional<Content> read(const QString& path, QString* error, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    // Opened once: what is checked is what is read.
    auto file = std::make_unique<sv::MappedFile>();
    if (!file->open(path, error)) {
        // unreadable is set only when opening fails; a file that opens but does not decode leaves
        // it false, so callers can tell the two apart.
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
    sv::KeyedUnarchiver coder = sv::KeyedUnarchiver::fromMappedFile(std::move(file));
    return decode(coder, error);
}

} // namespace SVDocument
