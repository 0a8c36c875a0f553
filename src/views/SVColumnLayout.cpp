/*
 * Keeps a table header's column order, widths and visibility in the user defaults as a list of
 * maps, with defaults built from networkColumns(). decodeColumnLayout lays a stored list over the
 * defaults, and applyColumnLayout moves, sizes and hides the header's sections to match.
 * SVColumnAutosave decodes and applies the stored layout when it is made, with m_applying set so
 * the header's own signals neither save nor clamp. After that, each section move or resize reads
 * the header back through layout() and writes it. followTextSize resets the columns the user never
 * sized. m_widths and m_userSized are indexed by logical section, which is the position in
 * networkColumns().
 */
#include "views/SVColumnLayout.h"

#include "platform/UserDefaults.h"

#include <QHeaderView>
#include <QSet>

#include <algorithm>

namespace {

// Map keys of the stored form; the user-sized flag is kept under "sized", and renaming any of
// these leaves stored layouts unreadable.
const QString kIdentifier = QStringLiteral("identifier");
const QString kWidth = QStringLiteral("width");
const QString kHidden = QStringLiteral("hidden");
const QString kUserSized = QStringLiteral("sized");

// The lower bound is at least 1 even when minWidth is 0. For example, with minWidth 0 and maxWidth
// 200, a width of 500 gives 200 and a width of 0 gives 1. std::clamp needs maxWidth to be no
// smaller than that lower bound.
int boundedWidth(const SVNetworkColumn& column, int width)
{
    return std::clamp(width, std::max(column.minWidth, 1), column.maxWidth);
}

// Takes the larger of the column's own width and its starting width; a missing starting width
// counts as 0. For example, an own width of 80 with a starting width of 120 gives 120, which is
// then bounded. A column that is not shown by default starts hidden, and userSized starts false.
SVColumnState defaultState(const SVNetworkColumn& column, const SVStartingWidths& startingWidths)
{
    const int width = std::max(column.width, startingWidths.value(column.identifier, 0));
    return {column.identifier, boundedWidth(column, width), !column.shownByDefault};
}

} // namespace

SVColumnLayout defaultColumnLayout(const SVStartingWidths& startingWidths)
{
    SVColumnLayout layout;
    for (const SVNetworkColumn& column : networkColumns())
        layout.append(defaultState(column, startingWidths));
    return layout;
}

// Writes each state as a four-key map, in display order, which is the shape decodeColumnLayout
// reads back.
QVariantList encodeColumnLayout(const SVColumnLayout& layout)
{
    QVariantList list;
    for (const SVColumnState& s : layout)
        list.append(QVariantMap{{kIdentifier, s.identifier}, {kWidth, s.width}, {kHidden, s.hidden},
                                {kUserSized, s.userSized}});
    return list;
}

SVColumnLayout decodeColumnLayout(const QVariant& stored, const SVStartingWidths& startingWidths)
{
    SVColumnLayout layout;
    QSet<QString> seen;
    // A stored value that is not a list skips this loop, so the second pass below builds every
    // column from its defaults.
    if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : stored.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap map = item.toMap();
            const SVNetworkColumn* column = networkColumn(map.value(kIdentifier).toString());
            // Unknown identifiers are skipped, and for a repeated identifier the first occurrence
            // wins.
            if (!column || seen.contains(column->identifier))
                continue;
            seen.insert(column->identifier);
            // Starting from the column's default state means any key missing from the map keeps
            // its default value.
            SVColumnState s = defaultState(*column, startingWidths);
            bool ok = false;
            // Only a value that converts to int replaces the default width, and that value is
            // still held to the column's bounds.
            const int width = map.value(kWidth).toInt(&ok);
            if (ok)
                s.width = boundedWidth(*column, width);
            s.userSized = map.value(kUserSized).toBool();
            // Without a "hidden" key the default visibility stands; the outline column is always
            // shown, whatever is stored.
            if (map.contains(kHidden))
                s.hidden = map.value(kHidden).toBool() && column->identifier != outlineColumnIdentifier();
            layout.append(s);
        }
    }
    // Columns the stored layout does not know (a newer version's) go to
    // their default position.
    const auto columns = networkColumns();
    // Going through the columns in order, each missing one is inserted at its own index, or at the
    // end if the layout is shorter. For example, with 3 stored columns, a new column at index 1
    // goes to position 1, and one at index 5 is appended at position 3.
    for (int i = 0; i < int(columns.size()); ++i) {
        if (!seen.contains(columns[size_t(i)].identifier))
            layout.insert(std::min(i, int(layout.size())), defaultState(columns[size_t(i)], startingWidths));
    }
    return layout;
}

void applyColumnLayout(QHeaderView& header, const SVColumnLayout& layout)
{
    // Sections are placed from position 0 upward, so each move only shifts sections that have not
    // been placed yet.
    for (int visual = 0; visual < int(layout.size()); ++visual) {
        const SVColumnState& s = layout[visual];
        const int logical = networkColumnIndex(s.identifier);
        if (logical < 0 || logical >= header.count())
            continue;
        header.moveSection(header.visualIndex(logical), visual);
        // The section is shown for the resize so the width is applied to a visible section; the
        // stored hidden flag is set afterwards.
        header.setSectionHidden(logical, false);
        header.resizeSection(logical, s.width);
        header.setSectionHidden(logical, s.hidden);
    }
}

// The header is the QObject parent, so this object is destroyed with the header; m_header is a
// QPointer, which goes null once the header is gone.
SVColumnAutosave::SVColumnAutosave(QHeaderView* header, sv::UserDefaults& defaults, const QString& key,
                                   const SVStartingWidths& startingWidths)
    : QObject(header), m_header(header), m_defaults(defaults), m_key(key)
{
    // A minimum of 1 lets sections shrink as far as boundedWidth allows. Columns whose minimum and
    // maximum widths are equal get the Fixed mode so they cannot be dragged.
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < std::min(header->count(), int(networkColumns().size())); ++i) {
        const SVNetworkColumn& column = networkColumns()[size_t(i)];
        if (column.minWidth == column.maxWidth)
            header->setSectionResizeMode(i, QHeaderView::Fixed);
    }
    const SVColumnLayout restored = decodeColumnLayout(defaults.objectForKey(key), startingWidths);
    m_widths.resize(int(networkColumns().size()));
    m_userSized.resize(int(networkColumns().size()));
    // decodeColumnLayout yields every column exactly once, so every slot of m_widths and
    // m_userSized gets filled from it.
    for (const SVColumnState& s : restored) {
        m_widths[networkColumnIndex(s.identifier)] = s.width;
        m_userSized[networkColumnIndex(s.identifier)] = s.userSized;
    }
    // applyColumnLayout's moves and resizes emit header signals; this flag makes save() and
    // sectionResized ignore them.
    m_applying = true;
    applyColumnLayout(*header, restored);
    m_applying = false;

    // sectionMoved's arguments are not needed: save() reads the whole order back from the header.
    connect(header, &QHeaderView::sectionMoved, this, [this] { save(); });
    connect(header, &QHeaderView::sectionResized, this, &SVColumnAutosave::sectionResized);
}

SVColumnLayout SVColumnAutosave::layout() const
{
    SVColumnLayout layout;
    if (!m_header)
        return layout;
    const auto columns = networkColumns();
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical < 0 || logical >= int(columns.size()))
            continue;
        const bool hidden = m_header->isSectionHidden(logical);
        // A hidden section's current size is not used; its last shown width, kept in m_widths, is
        // stored instead.
        const int width = hidden ? m_widths.value(logical) : m_header->sectionSize(logical);
        layout.append({columns[size_t(logical)].identifier, width, hidden, m_userSized.value(logical)});
    }
    return layout;
}

void SVColumnAutosave::save()
{
    if (m_applying || !m_header)
        return;
    m_defaults.setObject(encodeColumnLayout(layout()), m_key);
}

void SVColumnAutosave::sectionResized(int logical, int oldSize, int newSize)
{
    // Hiding a section arrives here with newSize 0. Nothing is recorded for it, but the layout is
    // still saved, so the hidden state persists.
    if (m_applying || !m_header || logical < 0 || logical >= int(networkColumns().size()))
        return;
    // Hiding a section reports it as resized to 0 before it counts as
    // hidden; sizing it back then would leave a blank column without header.
    if (newSize > 0 && !m_header->isSectionHidden(logical)) {
        const SVNetworkColumn& column = networkColumns()[size_t(logical)];
        const int bounded = boundedWidth(column, newSize);
        // A drag past the bounds is corrected here. For example, with maxWidth 300, dragging to
        // 350 calls resizeSection(300), which re-enters this method with newSize 300. That call
        // records the width and saves; this outer call then returns without saving.
        if (bounded != newSize) {
            m_header->resizeSection(logical, bounded); // comes back here once
            return;
        }
        m_widths[logical] = newSize;
        // From 0 is a column being shown, not sized.
        if (oldSize > 0)
            m_userSized[logical] = true;
    }
    // Reached for recorded widths and for shown-to-hidden changes alike, so each of them writes
    // the layout.
    save();
}

void SVColumnAutosave::followTextSize(const SVStartingWidths& startingWidths)
{
    if (!m_header)
        return;
    const auto columns = networkColumns();
    // Held for the whole loop, so these resizes neither mark columns as user sized nor save one by
    // one; a single save follows at the end.
    m_applying = true;
    for (int logical = 0; logical < std::min(m_header->count(), int(columns.size())); ++logical) {
        if (m_userSized[logical])
            continue;
        const int width = defaultState(columns[size_t(logical)], startingWidths).width;
        // Hidden columns get the new width only in m_widths, which layout() stores for them.
        m_widths[logical] = width;
        if (!m_header->isSectionHidden(logical))
            m_header->resizeSection(logical, width);
    }
    m_applying = false;
    save();
}
