/*
 * Builds CSV exports of the network list, and writes and reads annotation CSV text. An export
 * first copies the records and the chosen column identifiers into a snapshot. csvExportLines turns
 * the snapshot into a title row plus one row per record, csvExportData joins those rows with
 * newlines as UTF-8, and writeCSVExport writes the result to the snapshot's file in one call.
 * Annotations go out as sorted BSSID,note lines, and imported text is parsed into entries that
 * importAnnotations sets in the store one at a time.
 */
#include "model/SVCSVExport.h"

#include "model/SVAnnotationsHelper.h"
#include "model/SVNetwork.h"
#include "platform/Bssid.h"
#include "platform/CSVParser.h"
#include "platform/FileWriter.h"
#include "platform/NSStringAdditions.h"
#include "model/SVNetworkColumns.h"


// Prefixes are tested in order: RSSI and NOISE give dBm when units is nonzero and percent when it
// is zero, so "RSSI_MAX" with units 1 gets " (dBm)"; any identifier containing RATE gets Mbps.
QString csvUnitSuffix(const QString& identifier, int units)
{
    if (identifier.startsWith(u"RSSI") || identifier.startsWith(u"NOISE"))
        return units != 0 ? QStringLiteral(" (dBm)") : QStringLiteral(" (%)");
    if (identifier.startsWith(u"SNR"))
        return QStringLiteral(" (dB)");
    if (identifier.startsWith(u"BEACON"))
        return QStringLiteral(" (ms)");
    if (identifier == u"CHANNEL_UTILIZATION")
        return QStringLiteral(" (%)");
    if (identifier.contains(u"RATE"))
        return QStringLiteral(" (Mbps)");
    if (identifier == u"CENTER_FREQUENCY")
        return QStringLiteral(" (MHz)");
    return QString();
}

SVCSVExportSnapshot csvExportSnapshot(const QString& filename, const SVNetworkList& networks,
                                      const QStringList& identifiers, int units)
{
    SVCSVExportSnapshot out;
    out.filename = filename;
    out.units = units;
    // The user-hidden column is left out even when it is asked for.
    for (const QString& id : identifiers)
        if (id != SVColumnId::IsUserHidden)
            out.identifiers << id;
    // The vector is sized first, so each range writes only its own slots and nothing grows it
    // while the ranges run.
    out.records.resize(std::size_t(networks.size()));
    // Nothing merges while this thread copies: a long list is copied on
    // the pool's threads too.
    forRecordRanges(networks.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            out.records[std::size_t(i)] = networks[i]->copyForExport();
    });
    return out;
}

QStringList csvExportLines(const SVCSVExportSnapshot& snapshot)
{
    QStringList titles;
    for (const QString& id : snapshot.identifiers) {
        const SVNetworkColumn* column = networkColumn(id);
        // An identifier with no known column still gets a title that names it, so the header keeps
        // one field for each data column.
        titles << (column ? networkColumnTitle(*column) : QStringLiteral("Title for column %1").arg(id))
                      + csvUnitSuffix(id, snapshot.units);
    }
    QStringList lines;
    lines.reserve(qsizetype(snapshot.records.size()) + 1);
    lines << titles.join(QLatin1Char(','));
    for (const auto& network : snapshot.records)
        lines << network->toCSV(snapshot.identifiers, snapshot.units == 0);
    return lines;
}

QByteArray csvExportData(const SVCSVExportSnapshot& snapshot)
{
    const QStringList lines = csvExportLines(snapshot);
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool writeCSVExport(const SVCSVExportSnapshot& snapshot, QString* error)
{
    return sv::writeFileWhole(snapshot.filename, csvExportData(snapshot), error);
}

QString defaultCSVExportFileName(const QString& shortVersion, const QDateTime& now)
{
    return QStringLiteral("skyvane-%1_%2.csv").arg(shortVersion, now.toLocalTime().toString(u"yyyyMMdd_HHmmss"));
}

QByteArray annotationsCSVData(const QMap<QString, QString>& annotations)
{
    QStringList lines;
    for (auto it = annotations.begin(); it != annotations.end(); ++it) {
        if (it.value().isEmpty())
            continue;
        QString text = it.value();
        // Always quoted; the guard keeps a formula-looking note text.
        const QString guarded = sv::stringByAddingQuotationMarksForCSV(text);
        if (!guarded.startsWith(QLatin1Char('"')))
            text = QLatin1Char('"') + text + QLatin1Char('"');
        else
            text = guarded;
        lines << sv::stringByAddingQuotationMarksForCSV(it.key()) + QLatin1Char(',') + text;
    }
    // The finished lines are sorted as whole strings, case-sensitively, so their order follows the
    // quoted BSSID field.
    lines.sort(Qt::CaseSensitive);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

SVAnnotationsImport parseAnnotationsCSV(const QString& text)
{
    SVAnnotationsImport result;
    const QString bssidField = QStringLiteral("bssid");
    const QString annotationField = QStringLiteral("annotations");
    sv::CSVParser parser(text, QStringLiteral(","), false, {bssidField, annotationField});
    parser.setSkipsLeadingLineBreaks(true);
    // Record by record, so that only the entries are kept.
    bool network = false;
    parser.parseRowsForReceiver([&](const sv::CSVRecord& row) {
        // Once any row has more than two fields, the text is taken as a network export: the flag
        // stays set and every later row is ignored.
        if (network || row.size() > 2) {
            network = true;
            return;
        }
        const QString first = row.value(0).trimmed();
        if (row.size() == 1 && first.isEmpty())
            return; // a blank line
        // A first field that does not normalize to a well-formed BSSID is counted as skipped, and
        // its row is dropped.
        const QString bssid = sv::normalizedBssid(first);
        if (!sv::isWellFormedBssid(bssid)) {
            ++result.skipped;
            return;
        }
        result.entries.append({bssid, sv::stringByRemovingCSVFormulaGuard(row.value(annotationField))});
    });
    if (parser.stoppedEarly()) {
        result = {};
        result.refusal = SVAnnotationsImport::Refusal::Malformed;
        result.line = int(QStringView(text).left(parser.stopPosition()).count(QLatin1Char('\n'))) + 1;
    } else if (network) {
        result = {};
        result.refusal = SVAnnotationsImport::Refusal::NotAnnotations;
    }
    return result;
}

SVAnnotationsImportCounts importAnnotations(SVAnnotationsHelper& store, const SVAnnotationsImport& import)
{
    SVAnnotationsImportCounts c;
    c.skipped = import.skipped;
    for (const auto& [bssid, text] : import.entries) {
        // had is read before the set, so each entry is counted against the store as the earlier
        // entries left it.
        const bool had = !store.annotationsForNetwork(bssid).isEmpty();
        // A blank note removes the entry, and is counted only when a note existed before.
        if (text.trimmed().isEmpty()) {
            if (had)
                ++c.removed;
        } else {
            ++(had ? c.replaced : c.added);
        }
        store.setAnnotationsForNetwork(bssid, text);
    }
    return c;
}
