#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

// One row of the sidebar: the "group" row, a "category" or an item whose
// identifier ("item-frequencyband", "item-networkname", ...) names the side
// filter it selects.
struct SVSideViewItem {
    static inline const QString GroupIdentifier = QStringLiteral("group");
    static inline const QString CategoryIdentifier = QStringLiteral("category");
    static inline const QString FrequencyBandIdentifier = QStringLiteral("item-frequencyband");
    static inline const QString NetworkNameIdentifier = QStringLiteral("item-networkname");
    static inline const QString PhyModeIdentifier = QStringLiteral("item-phymode");
    static inline const QString SecurityModeIdentifier = QStringLiteral("item-securitymode");
    static inline const QString AccessPointIdentifier = QStringLiteral("item-accesspoint");
    static inline const QString VendorIdentifier = QStringLiteral("item-vendor");
    static inline const QString SignalLevelIdentifier = QStringLiteral("item-signallevel");

    // The security item of open networks (localized) and the vendor item of
    // records without a vendor (never localized): the side filter knows both.
    static QString openTitle();
    static inline const QString UnknownVendorTitle = QStringLiteral("Unknown");

    QString title;
    QString filterString;
    QString identifier;
    QVector<SVSideViewItem> children;
    QString image;        // optional; the cells choose their image by identifier
    bool showCount = false;

    // filterString is the title, showCount off.
    static SVSideViewItem itemWithTitle(const QString& title, const QString& identifier);
    static SVSideViewItem itemWithTitle(const QString& title, const QString& identifier, const QString& image);

    // Every field, the children's too.
    bool operator==(const SVSideViewItem& other) const;

    bool hasChildren() const { return !children.isEmpty(); }
    bool isGroup() const { return identifier == GroupIdentifier; }
    bool isCategory() const { return identifier == CategoryIdentifier; }
    bool isFilterItem() const { return identifier.startsWith(QStringLiteral("item")); }

    // The detail column's text: the number of children of a counting
    // category that has any, else empty.
    QString countText() const;
    // Name of the image the sidebar cell shows: "category" for categories,
    // "yellow" ("orange" in a dark theme) for items, none for the group row.
    QString imageName(bool darkTheme = false) const;
};

// What the sidebar reads of one record.
struct SVSideViewSource {
    QString ssid;
    QString phyMode;           // "b/g/n", may be empty
    QString securityMode;      // long text, empty when unknown
    QString shortSecurityMode; // empty for open networks
    QString apid;
    QString deviceid;
    QString vendor;            // empty when unknown
};

// The sidebar's top-level rows for a list of records: the group row, then
// the six categories. Without a list, the group row alone.
QVector<SVSideViewItem> sideViewItemsForSources(const std::optional<QVector<SVSideViewSource>>& list);

// A text of the sidebar with its hash, worked out where the text is at hand
// (on the thread that just read it from its record): the builder's sets then
// read a text's characters only to tell apart two texts of the same hash.
// The hash is seeded as the containers' own, so chosen names collide no
// more easily than in any other hash.
struct SVSideViewText {
    QString text;
    size_t hash = 0;

    SVSideViewText() = default;
    SVSideViewText(const QString& t) : text(t), hash(qHash(t, QHashSeed::globalSeed())) {}

    friend bool operator==(const SVSideViewText& a, const SVSideViewText& b)
    {
        return a.hash == b.hash
            && ((a.text.constData() == b.text.constData() && a.text.size() == b.text.size()) || a.text == b.text);
    }
    friend size_t qHash(const SVSideViewText& t, size_t = 0) { return t.hash; }
};

// Gathers the sidebar's entries record by record, for callers that read the
// records' values themselves rather than make a source for each. The texts
// are kept by address, not copied: a copy would touch every text's shared
// data twice more (taken and let go), far apart in memory on long lists.
// Each text added must outlive the call to items().
class SVSideViewBuilder {
public:
    explicit SVSideViewBuilder(qsizetype expected = 0);
    // hasSecurityMode: the record's long security text is not empty.
    void add(const SVSideViewText& ssid, const SVSideViewText& phyMode, bool hasSecurityMode,
             const SVSideViewText& shortSecurityMode, const SVSideViewText& apid, const QString& deviceid,
             const SVSideViewText& vendor);
    // The group row and the six categories.
    QVector<SVSideViewItem> items() const;

    // A text kept by address, hashed and compared by the text.
    struct Ref {
        const SVSideViewText* text;
        friend bool operator==(Ref a, Ref b) { return *a.text == *b.text; }
        friend size_t qHash(Ref r, size_t = 0) { return r.text->hash; }
    };

private:
    QSet<Ref> m_names, m_phyModes, m_security, m_vendors;
    QHash<Ref, const QString*> m_accessPoints; // radio identifier -> title
    bool m_anyOpen = false;
};

// Which sidebar row is selected, kept across rebuilds. A row is found again
// only under its own identifier, so an item of another category that
// happens to carry the same title is never selected in its place.
struct SVSideViewSelection {
    QString identifier;
    QString title;
    QString filterString;

    static SVSideViewSelection of(const SVSideViewItem& item);
    bool matches(const SVSideViewItem& item) const;
    bool operator==(const SVSideViewSelection&) const = default;
};

// Path of child indexes from the top level to the row the selection names
// (an exact filter-string match preferred); empty when it is gone.
QVector<int> findSideViewItem(const QVector<SVSideViewItem>& items, const SVSideViewSelection& selection);
