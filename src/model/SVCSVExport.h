#pragma once

#include "model/SVNetworkList.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SVAnnotationsHelper;
class SVNetwork;

// The network table as a CSV file, and the annotations CSV file.

// The header's unit suffix of a column: " (dBm)" or " (%)" for levels by
// the units (0 percent), " (dB)", " (ms)", " (Mbps)", " (MHz)", or none.
QString csvUnitSuffix(const QString& identifier, int units);

// What an export writes, taken on the main thread between two merges:
// copies of the records, so the export's own thread makes the lines of one
// moment while the merges go on changing the records.
struct SVCSVExportSnapshot {
    QString filename;
    QStringList identifiers; // the colour column left out
    int units = 1;           // levels in percent when 0
    std::vector<std::shared_ptr<const SVNetwork>> records;
};

// Copies the records for the identifiers; the caller's thread is the one
// that merges.
SVCSVExportSnapshot csvExportSnapshot(const QString& filename, const SVNetworkList& networks,
                                      const QStringList& identifiers, int units);
// The header and one line per record; on any thread.
QStringList csvExportLines(const SVCSVExportSnapshot& snapshot);
// The file's bytes: the lines in UTF-8, each ended by a line feed.
QByteArray csvExportData(const SVCSVExportSnapshot& snapshot);
// Writes the file whole or not at all; false with the reason otherwise.
bool writeCSVExport(const SVCSVExportSnapshot& snapshot, QString* error);

// "skyvane-<version>_<yyyyMMdd_HHmmss>.csv" in local time.
QString defaultCSVExportFileName(const QString& shortVersion, const QDateTime& now);

// ---- annotations ----

// One line per non-empty annotation: the BSSID, ",", the annotation in
// double quotes; lines sorted, each ended by a line feed ("\n" when none).
QByteArray annotationsCSVData(const QMap<QString, QString>& annotations);

// An annotations file read for import. Only lines whose first field is a
// BSSID are taken; blank lines are passed over, other lines are skipped and
// counted. A file the parser
// could not read to its end, or one with lines of more than two fields (a
// network CSV), is refused whole.
struct SVAnnotationsImport {
    enum class Refusal { None, Malformed, NotAnnotations };
    Refusal refusal = Refusal::None;
    int line = 0; // the line where a malformed file stopped (1-based)
    QList<std::pair<QString, QString>> entries; // normal-form BSSID, annotation ("" removes), file order
    int skipped = 0;
};
SVAnnotationsImport parseAnnotationsCSV(const QString& text);

// What an import did to the store.
struct SVAnnotationsImportCounts {
    int added = 0, replaced = 0, removed = 0, skipped = 0;
};
// Hands the entries to the store (which trims them; an empty text removes
// the entry) and counts what changed. Does not save.
SVAnnotationsImportCounts importAnnotations(SVAnnotationsHelper& store, const SVAnnotationsImport& import);
