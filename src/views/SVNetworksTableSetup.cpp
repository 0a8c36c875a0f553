/*
 * Sets up the networks QTreeView as a flat, multi-select, sortable table around the model and cell
 * delegate, and provides starting column widths measured from sample text. setUpNetworksTable
 * wires in the model, delegate, palettes and header. When an unsortable column is clicked, it puts
 * the header's sort indicator back. It returns a column autosave object seeded with widths
 * measured in the table's configured font. tableColumnIdentifiers reads the header's current
 * visual order back as column identifiers.
 */
#include "views/SVNetworksTableSetup.h"
#include "model/SVDefaultsKeys.h"

#include "views/SVColumnLayout.h"
#include "views/SVNetworkCellDelegate.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVTableHeaderMenu.h"
#include "views/SVThemeHelper.h"

#include "platform/UserDefaults.h"
#include "model/SVNetworkCellText.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>

QHash<QString, int> startingColumnWidths(const QFont& font)
{
    // Wide examples of each column's usual content.
    const QDateTime date(QDate(2026, 12, 28), QTime(22, 48, 58));
    struct Sample {
        const char* identifier;
        QString text;
        bool bold = true; // the associated network's row is bold
        bool italic = false;
    };
    // Several samples can share a column, and the widest one sets that column's width.
    const Sample samples[] = {
        {"BSSID", QStringLiteral("DD:DD:DD:DD:DD:DD"), true},
        {"SSID", QStringLiteral("<Hidden Network>"), true, true},
        {"SSID", QStringLiteral("Harbour-Office-5G"), true},
        {"VENDOR", QStringLiteral("TP-LINK TECHNOLOGIES CO.,LTD.")},
        {"DEVICE_NAME", QStringLiteral("Office Printer 2nd Floor")},
        {"SECURITY_MODE", QStringLiteral("WPA2/WPA3 Personal")},
        {"SECURITY_MODE", QStringLiteral("WPA2/WPA3 (PSK/SAE)")},
        {"SECURITY_MODE", QStringLiteral("WPA2 Enterprise")},
        {"MAX_RATE", QStringLiteral("1733.3 Mbps")},
        {"MIN_RATE", QStringLiteral("1733.3 Mbps")},
        {"PHY_MODE", QStringLiteral("a/n/ac/ax")},
        {"CHANNEL_WIDTH", QStringLiteral("160 MHz")},
        {"CENTER_FREQUENCY", QStringLiteral("5805 MHz")},
        {"BASIC_RATES", QStringLiteral("6, 12, 24 Mbps")},
        {"SEEN", seenText(std::nullopt, false, false, date), true},
        {"FIRST_SEEN", seenDateText(date)},
        {"LAST_SEEN", seenDateText(date)},
    };
    QHash<QString, int> widths;
    for (const Sample& s : samples) {
        const SVNetworkColumn* column = networkColumn(QString::fromLatin1(s.identifier));
        // Sample identifiers unknown to networkColumn are skipped.
        if (!column)
            continue;
        QFont f = font;
        f.setBold(s.bold);
        f.setItalic(s.italic);
        // The advance plus text padding on both sides plus 4 pixels. Example: an advance of 100.3
        // with padding 3 gives 110.3, which rounds up to 111.
        double width = QFontMetricsF(f).horizontalAdvance(s.text) + 2 * SVNetworkCellDelegate::kTextPadding + 4;
        if (column->cell == SVColumnCell::TextAndImage)
            width += 9 + 5; // the padlock and its gap
        else if (column->cell == SVColumnCell::LevelIndicator)
            width += 60;
        const QString id = column->identifier;
        // value() gives 0 for a column not yet measured, so the first sample always sets it.
        widths[id] = std::max(widths.value(id), int(std::ceil(width)));
    }
    return widths;
}

QFont networksTableFont(double size)
{
    // The cells draw in the application's font at the table's size.
    QFont font;
    // A non-positive size keeps the application font's own size.
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

SVColumnAutosave* setUpNetworksTable(QTreeView& view, SVNetworksTableModel& model, SVNetworkCellDelegate& delegate,
                                     sv::UserDefaults& defaults,
                                     std::function<void(const QString&)> userDidToggleColumnState)
{
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setRootIsDecorated(false);
    view.setIndentation(0);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    view.setTextElideMode(Qt::ElideRight);
    view.setAlternatingRowColors(true);
    QPalette palette = view.palette();
    // Fixed white rows alternating with light grey, set on the view's palette.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor::fromRgbF(0.961f, 0.961f, 0.961f));
    view.setPalette(palette);

    QHeaderView* header = view.header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setTextElideMode(Qt::ElideRight);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::ButtonText, SVThemeHelper::textColorForTableHeader());
    headerPalette.setColor(QPalette::WindowText, SVThemeHelper::textColorForTableHeader());
    header->setPalette(headerPalette);
    header->setSortIndicatorShown(true);
    // Section -1 starts with no column marked as sorted, matching the model's empty sort
    // identifier.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting asks the model to sort by the indicator's section; sort ignores -1, so the
    // rows keep their order here.
    view.setSortingEnabled(true);
    // The swatch column has no sort key: a click on it leaves the sort as it was.
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, &view, [&model, header](int section, Qt::SortOrder) {
        if (section >= 0 && section < int(networkColumns().size())
            && networkColumns()[size_t(section)].sortKey.isEmpty()) {
            // The blocker keeps the restored indicator from emitting sortIndicatorChanged again
            // into this same slot.
            const QSignalBlocker block(header);
            const int previous = networkColumnIndex(model.sortIdentifier());
            header->setSortIndicator(previous,
                                     model.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    });

    const QFont font = networksTableFont(defaults.doubleForKey(SVDefaultsKey::NetworksViewFontSize));
    // The widths are computed in the table's configured font, so they match what the cells draw.
    auto* autosave = new SVColumnAutosave(header, defaults, kNetworksTableAutosaveName, startingColumnWidths(font));
    installTableHeaderMenu(view, std::move(userDidToggleColumnState));
    return autosave;
}

QStringList tableColumnIdentifiers(const QHeaderView& header)
{
    const auto columns = networkColumns();
    QStringList ids;
    for (int visual = 0; visual < header.count(); ++visual) {
        // Each visual position is mapped to its logical column, so moved columns are listed in the
        // order shown; hidden sections are included.
        const int logical = header.logicalIndex(visual);
        if (logical >= 0 && logical < int(columns.size()))
            ids << columns[size_t(logical)].identifier;
    }
    return ids;
}
