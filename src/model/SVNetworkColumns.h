#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class SVNetwork;
class SVNetworkDelegate;
struct SVNetworkCellContext;

// The network table's columns, in the order the table builds them. The
// identifiers are shared by the filter's column marks, the CSV export, copy
// and the column preferences; each sort key is a row accessor name.
enum class SVColumnComparison {
    None,              // not sortable
    LocalizedStandard, // locale-aware, numbers inside text by value
    CaseInsensitive,
    Compare,           // natural order of numbers and dates
};

enum class SVColumnCell {
    Default,
    TextAndImage,   // text with an image at the right end (the padlock)
    LevelIndicator, // level bar behind the text
};

struct SVNetworkColumn {
    QString identifier;
    QString sortKey; // empty: not sortable
    SVColumnComparison comparison;
    bool shownByDefault;
    int width;    // points; kPlatformColumnWidth where the table's default applies
    int minWidth; // points; 0 for none
    int maxWidth; // points; kUnlimitedColumnWidth for none
    SVColumnCell cell;
    bool rightAligned;
    bool editable;
    bool truncatesLastLine;
    QString englishTitle; // the title when no translation is installed
    QString englishDescription; // what the Columns pane tells of it, likewise

    // What a row shows in the column, read through the row protocol: the
    // sort key's value (invalid: none), the cell's text, the text the copy
    // command puts after the title, and the CSV field (levels in percent
    // when asked). Empty texts where the column shows nothing.
    QVariant (*value)(const SVNetworkDelegate&);
    QString (*text)(const SVNetworkDelegate&, const SVNetworkCellContext&);
    QString (*copy)(const SVNetworkDelegate&, const SVNetworkCellContext&);
    QString (*csv)(const SVNetwork&, bool usingPercentage);
};

inline constexpr int kPlatformColumnWidth = 100;
inline constexpr int kUnlimitedColumnWidth = 1'000'000;

namespace SVColumnId {
inline const QString IsUserHidden = QStringLiteral("IS_USER_HIDDEN");
inline const QString Bssid = QStringLiteral("BSSID");
inline const QString Ssid = QStringLiteral("SSID");
inline const QString Annotations = QStringLiteral("ANNOTATIONS");
inline const QString DeviceName = QStringLiteral("DEVICE_NAME");
} // namespace SVColumnId

// The column that carries the tree; it cannot be hidden.
inline const QString& outlineColumnIdentifier()
{
    return SVColumnId::Bssid;
}

std::span<const SVNetworkColumn> networkColumns();
// The column's position in networkColumns(), or -1.
int networkColumnIndex(const QString& identifier);
const SVNetworkColumn* networkColumn(const QString& identifier);

// The header title: the translation of "Title for column <ID>", or the
// English title when there is none; empty for the swatch column.
QString networkColumnTitle(const SVNetworkColumn& column);

// The description: the translation of "Desc for column <ID>", or the
// English description when there is none.
QString networkColumnDescription(const SVNetworkColumn& column);

// The column whose sort key is key (a row accessor name), or null.
const SVNetworkColumn* networkColumnForSortKey(const QString& key);

// Orders two row values the way the column sorts: negative, 0, positive.
// An absent (invalid) value sorts before every present one.
int compareColumnValues(SVColumnComparison comparison, const QVariant& a, const QVariant& b);

// One key of a sort order: a row accessor name ("rssiValue"), or a record
// getter that only sort descriptors name ("rssi"), and how values compare.
struct SVColumnSortKey {
    QString key;
    SVColumnComparison comparison = SVColumnComparison::Compare;
    bool ascending = true;
};

// The stable order of the rows under the keys (positions into rows); each
// row's values are read once per sort, not once per comparison. A null row
// has no values.
std::vector<qsizetype> sortedRowOrder(std::span<const SVNetworkDelegate* const> rows,
                                      std::span<const SVColumnSortKey> keys);

// A key compared as numbers, resolved once, for callers that read each
// row's value where the row is at hand (on the thread that holds it) and
// sort the values afterwards as sortedRowOrder would.
class SVIntegerSortKey {
public:
    // None for a key compared any other way.
    static std::optional<SVIntegerSortKey> of(const SVColumnSortKey& key);
    // The row's value, none when it is not a whole number: such a key is
    // then sorted by sortedRowOrder itself.
    std::optional<qint64> valueOf(const SVNetworkDelegate& row) const;

private:
    QString m_key;
    const SVNetworkColumn* m_column = nullptr;
};

// Places ordered stably by their values, as sortedRowOrder orders one key
// of whole numbers: each pair is a value and its place.
std::vector<qsizetype> integerSortOrder(std::vector<std::pair<qint64, qsizetype>>&& values, bool ascending);

// Sorts rows the way the column's sort descriptor does, stably: by the
// column's sort key and comparison, ascending or descending. Rows of a
// column without a sort key keep their order.
void sortNetworkRows(QVector<std::shared_ptr<SVNetworkDelegate>>& rows, const QString& identifier, bool ascending);
