/*
 * Tests the networks table from model to pixels. It checks the model's cell text, flags and change
 * signals as read through the row protocol, and how reloadNetworksView keeps selection, the
 * current index, scroll and persistent indexes by record identity. It also checks that reloads are
 * refused while a cell editor is open, which keys open the annotation editor, what the cell
 * delegate paints, how rows sort, and which column identifiers the CSV export takes from a header.
 * record() builds scan records and rowsOf hands them to the model. Window wires a bare tree view,
 * while SetUpTable applies the window's own setup over a temporary settings file.
 */
#include <gtest/gtest.h>

#include "model/SVDataPoint.h"
#include "model/SVNetwork.h"
#include "views/SVColumnLayout.h"
#include "views/SVNetworkCellDelegate.h"
#include "model/SVNetworkColumns.h"
#include "views/SVNetworksTableModel.h"
#include "views/SVNetworksTableSetup.h"
#include "views/SVOutlineViews.h"
#include "FakeRow.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>

#include "platform/UserDefaults.h"

namespace {

// An RSN element offering CCMP with a pre-shared key.
const QByteArray kRsn = QByteArray::fromHex("30140100000fac040100000fac040100000fac020000");

// Builds a record on channel 6 named netN, with the BSSID ending in N as two hex digits (n = 1
// gives "aa:bb:cc:00:00:01"). Samples are stamped with the current time and fall one level each,
// so samples = 3 at -40 adds -40, -41 and -42.
std::shared_ptr<SVNetwork> record(int n, qint64 rssi, bool secure, int samples = 1)
{
    QVariantMap d{{"bssid", QString("aa:bb:cc:00:00:%1").arg(n, 2, 16, QChar('0'))},
                  {"ssid", QString("net%1").arg(n)},
                  {"channelNumber", 6},
                  {"rssiValue", rssi},
                  {"noiseMeasurement", -95},
                  {"beaconInterval", 100},
                  {"ibss", false},
                  {"phyMode", 0},
                  {"securityMode", std::numeric_limits<qint64>::max()}};
    // Only secured records get the RSN bytes; CellsThroughTheRowProtocol checks that this element
    // is what makes a record not open.
    if (secure)
        d.insert("informationElementData", kRsn);
    auto r = SVNetwork::initWithDictionary(d);
    for (int i = 0; i < samples; ++i)
        r->addDataPoint(SVDataPoint(rssi - i, -95, -1, -1, QDateTime::currentDateTimeUtc()));
    return r;
}

// Converts each shared record into one SVNetworkRow, keeping the order, which is the form setRows
// and reloadNetworksView take.
QVector<SVNetworkRow> rowsOf(const QVector<std::shared_ptr<SVNetwork>>& records)
{
    return QVector<SVNetworkRow>(records.begin(), records.end());
}

// Lets tests name a column by its identifier, such as "RSSI", instead of by its position in the
// model.
int column(const char* id)
{
    return networkColumnIndex(id);
}

// A bare tree view over the model and delegate: whole-row, multi-row selection, editing only on
// double-click, and no saved layout applied.
struct Window {
    SVNetworksTableModel model;
    SVNetworkCellDelegate delegate;
    QTreeView view;
    Window()
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setRootIsDecorated(false);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setEditTriggers(QAbstractItemView::DoubleClicked);
        // Keeps the last section at its own width instead of stretching it to fill the view.
        view.header()->setStretchLastSection(false);
        view.resize(900, 220);
    }
    // Row numbers of the selected rows, sorted so that comparisons don't depend on the order the
    // selection model reports them in.
    QVector<int> selectedRows() const
    {
        QVector<int> rows;
        for (const QModelIndex& i : view.selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// The table as the window sets it up, over settings of its own.
template <typename View>
struct SetUpTable {
    SVNetworksTableModel model;
    SVNetworkCellDelegate delegate;
    View view;
    // The directory is declared before defaults because members initialise in declaration order,
    // and defaults' initialiser calls dir.filePath.
    QTemporaryDir dir;
    sv::UserDefaults defaults{dir.filePath("s.conf")};
    // Runs the same setup the window uses, over members that are all built by the time the
    // constructor body runs.
    SetUpTable() { setUpNetworksTable(view, model, delegate, defaults); }
};

} // namespace

TEST(NetworksTableModel, CellsThroughTheRowProtocol)
{
    SVNetworksTableModel model;
    auto a = record(1, -70, true);
    model.setRows(rowsOf({a, record(2, -50, false)}));
    ASSERT_TRUE(a->isOpen() == false) << "the RSN element makes the record secure";
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 40);
    EXPECT_EQ(model.headerData(column("RSSI"), Qt::Horizontal).toString(), networkColumnTitle(*networkColumn("RSSI")));
    // Row 0 is record a at level -70; in the model's starting units it reads as a percentage, and
    // after setUnits(1) it reads as the raw level.
    EXPECT_EQ(model.index(0, column("RSSI")).data().toString(), "50%");
    EXPECT_EQ(model.index(0, column("BSSID")).data().toString(), "AA:BB:CC:00:00:01");
    // The swatch column carries no text; its content is painted by the delegate.
    EXPECT_EQ(model.index(0, column("IS_USER_HIDDEN")).data().toString(), "");
    EXPECT_EQ(model.index(0, column("CHANNEL")).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_TRUE(model.flags(model.index(0, column("ANNOTATIONS"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, column("SSID"))) & Qt::ItemIsEditable);

    // Counts dataChanged emissions: the first units change emits once, and setting the same units
    // again emits nothing, so the count stays at 1.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setUnits(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(0, column("RSSI")).data().toString(), "-70");
    model.setUnits(1);
    EXPECT_EQ(changed.count(), 1);

    // Not in the latest scan while scanning: the seen text counts.
    a->setLastSeenElapsedSeconds(7);
    // Record a was last seen 7 s ago and gets a counted text, while b, with no elapsed time set,
    // reads as just seen.
    model.setScanning(true);
    EXPECT_EQ(model.index(0, column("SEEN")).data().toString(), "5 sec ago");
    EXPECT_EQ(model.index(1, column("SEEN")).data().toString(), "Just now");
}

TEST(NetworksTableModel, ARedrawRepaintsTheRowsInViewWhereverTheTableIsScrolled)
{
    Window w;
    QVector<std::shared_ptr<SVNetwork>> records;
    for (int i = 0; i < 200; ++i)
        records << record(i, -40 - i % 50, i % 2);
    w.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(records)));
    // Collects every paint region the viewport receives; returning false lets each paint event go
    // through unchanged.
    struct Watch : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } watch;
    w.view.viewport()->installEventFilter(&watch);
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "at the top");
        // Half the scroll range brings rows far from the top into view, so the second pass checks
        // repaints below the first screen.
        w.view.verticalScrollBar()->setValue(scrolled ? w.view.verticalScrollBar()->maximum() / 2 : 0);
        QCoreApplication::processEvents();
        // Cleared after the pending events are processed, so only paints caused by the units
        // change count.
        watch.painted = QRegion();
        // Flips the units between 0 and 1, so every pass changes the text of every RSSI cell.
        w.model.setUnits(w.model.units() == 0 ? 1 : 0);
        // Waits up to 60 s until the painted regions together cover the whole viewport rectangle.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (QRegion(w.view.viewport()->rect()) - watch.painted).isEmpty(); }, 60000));
    }
    w.view.viewport()->removeEventFilter(&watch);
}

TEST(NetworksTableModel, ReloadKeepsSelectionAndScrollByIdentity)
{
    Window w;
    QVector<std::shared_ptr<SVNetwork>> records;
    for (int i = 0; i < 40; ++i)
        records << record(i, -40 - i, i % 2);
    w.view.show();
    ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(records)));
    w.view.selectionModel()->select(w.model.index(30, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.view.selectionModel()->select(w.model.index(31, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.view.verticalScrollBar()->setValue(w.view.verticalScrollBar()->maximum() / 2);
    const int scrolled = w.view.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // New order, one record gone, one new: the same records stay selected.
    QVector<std::shared_ptr<SVNetwork>> next(records.rbegin(), records.rend());
    next.removeAt(5);
    next.prepend(record(99, -30, false));
    ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(next)));
    const int row30 = w.model.rowOf(records[30].get()), row31 = w.model.rowOf(records[31].get());
    EXPECT_EQ(w.selectedRows(), QVector<int>({std::min(row30, row31), std::max(row30, row31)}));
    // The scroll position is restored to the same value even though the rows under it changed.
    EXPECT_EQ(w.view.verticalScrollBar()->value(), scrolled);

    // With the records' own highlight flags, those decide.
    records[3]->setUserHighlighted(true);
    // With a predicate, the records it accepts are selected in place of the kept selection; only
    // records[3] is flagged, and in the original order it is row 3.
    ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(records), [](const SVNetworkDelegate& r) {
        return static_cast<const SVNetwork&>(r).userHighlighted();
    }));
    EXPECT_EQ(w.selectedRows(), QVector<int>{3});
}

TEST(NetworksTableModel, TheSameRecordsAreKeptInPlaceAndTheirIndexesFollowThem)
{
    Window w;
    QVector<std::shared_ptr<SVNetwork>> records;
    for (int i = 0; i < 10; ++i)
        records << record(i, -40 - i, false);
    w.view.show();
    ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(records)));
    w.view.selectionModel()->setCurrentIndex(w.model.index(2, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex held(w.model.index(2, column("SSID")));
    QSignalSpy resets(&w.model, &QAbstractItemModel::modelReset);
    const QVector<std::shared_ptr<SVNetwork>> reversed(records.rbegin(), records.rend());
    QVector<std::shared_ptr<SVNetwork>> fewer = reversed;
    fewer.removeAt(0);
    struct Case {
        const char* what;
        QVector<std::shared_ptr<SVNetwork>> rows;
        int resets;
    } cases[] = {{"the same order", records, 0}, {"another order", reversed, 0}, {"a record gone", fewer, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resets.clear();
        ASSERT_TRUE(reloadNetworksView(w.view, w.model, rowsOf(c.rows)));
        EXPECT_EQ(resets.count(), c.resets);
        const int row = w.model.rowOf(records[2].get());
        EXPECT_EQ(w.selectedRows(), QVector<int>{row});
        EXPECT_EQ(w.view.selectionModel()->currentIndex().row(), row);
        // Every row's SSID must match the list's order, so rows really moved and were not only
        // relabelled.
        for (int i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(w.model.index(i, column("SSID")).data().toString(), c.rows[i]->ssid());
        if (c.resets == 0) {
            EXPECT_EQ(held.row(), row);
            EXPECT_EQ(held.data().toString(), QStringLiteral("net2"));
        }
    }
}

TEST(NetworksTableModel, NoReloadWhileACellIsEdited)
{
    Window w;
    auto a = record(1, -60, false), b = record(2, -70, false);
    QStringList edits;
    // Records each committed note as "BSSID=text", so the test can see which row the editor wrote
    // to.
    w.model.setAnnotationEditor([&](SVNetworkDelegate& row, const QString& text) {
        edits << row.bssidValue() + "=" + text;
    });
    w.view.show();
    reloadNetworksView(w.view, w.model, rowsOf({a, b}));
    const QModelIndex cell = w.model.index(1, column("ANNOTATIONS"));
    w.view.setCurrentIndex(cell);
    w.view.edit(cell);
    QApplication::processEvents();
    ASSERT_TRUE(isEditingCell(w.view));
    EXPECT_TRUE(w.delegate.isEditing());

    // While the editor is open the reload returns false and leaves both rows in place.
    EXPECT_FALSE(reloadNetworksView(w.view, w.model, rowsOf({b})));
    EXPECT_EQ(w.model.rowCount(), 2);

    auto* editor = w.view.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("desk");
    // Return commits the editor; the callback gets row 1's record b, whose BSSID the model shows
    // upper-cased.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(edits, QStringList{"AA:BB:CC:00:00:02=desk"});
    EXPECT_FALSE(isEditingCell(w.view));
    // Once the editor is closed, the same reload is accepted and drops record a.
    EXPECT_TRUE(reloadNetworksView(w.view, w.model, rowsOf({b})));
    EXPECT_EQ(w.model.rowCount(), 1);
}

TEST(NetworksTableKeys, F2AndEnterEditTheRowsNoteWhereEditingIsAllowed)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool allowed, shown, opens;
    };
    const Case cases[] = {
        {"F2", Qt::Key_F2, Qt::NoModifier, true, true, true},
        {"Return", Qt::Key_Return, Qt::NoModifier, true, true, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, true, true},
        {"Shift+F2", Qt::Key_F2, Qt::ShiftModifier, true, true, false},
        {"F2 where editing is not allowed", Qt::Key_F2, Qt::NoModifier, false, true, false},
        {"Return where editing is not allowed", Qt::Key_Return, Qt::NoModifier, false, true, false},
        {"F2 with the column hidden", Qt::Key_F2, Qt::NoModifier, true, false, false},
    };
    auto a = record(1, -60, false), b = record(2, -70, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table per case, so no open editor, hidden section or setting carries over from
        // the case before.
        SetUpTable<SVNetworksView> table;
        SVNetworksTableModel& model = table.model;
        SVNetworksView& view = table.view;
        QStringList edits;
        model.setAnnotationEditor([&](SVNetworkDelegate& row, const QString& text) {
            edits << row.bssidValue() + "=" + text;
        });
        // The callback is read when the key is pressed, so each case's answer applies to that case
        // only.
        model.setAnnotationsEditable([&] { return c.allowed; });
        view.header()->setSectionHidden(column("ANNOTATIONS"), !c.shown);
        view.resize(900, 220);
        view.show();
        reloadNetworksView(view, model, rowsOf({a, b}));
        // The current cell is in another column, as after a click on the name.
        view.setCurrentIndex(model.index(1, column("SSID")));

        // The current cell is in the SSID column, so opening the editor means the key moved
        // editing to row 1's annotations cell, as the BSSID in the edits then shows.
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(isEditingCell(view), c.opens);
        if (!c.opens)
            continue;
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->setText("desk");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(edits, QStringList{"AA:BB:CC:00:00:02=desk"});
    }
}

TEST(NetworksTableDelegate, PaintsSwatchBarsAndPadlock)
{
    Window w;
    QTemporaryDir dir;
    sv::UserDefaults defaults(dir.filePath("s.conf"));
    setUpNetworksTable(w.view, w.model, w.delegate, defaults);
    // Shown after setup, so these sections are visible whatever the setup hid.
    w.view.header()->setSectionHidden(column("NOISE"), false);
    w.view.header()->setSectionHidden(column("SNR"), false);
    // Strong and secure with three samples, weak and open with two, and one record last seen 400 s
    // ago while scanning, so its bars are drawn grey.
    auto strong = record(1, -40, true, 3), weak = record(2, -85, false, 2), gone = record(3, -70, true);
    strong->setColor(QColor(200, 30, 30));
    gone->setLastSeenElapsedSeconds(400);
    w.model.setScanning(true);
    w.model.setFilteredColumnIdentifiers({"VENDOR"});
    w.view.show();
    reloadNetworksView(w.view, w.model, rowsOf({strong, weak, gone}));
    const QImage image = w.view.viewport()->grab().toImage();

    auto cellRect = [&](int row, const char* id) { return w.view.visualRect(w.model.index(row, column(id))); };
    // The swatch column shows the record's colour.
    const QRect swatch = cellRect(0, "IS_USER_HIDDEN");
    // The swatch's centre pixel must be exactly the colour set on the record.
    EXPECT_EQ(image.pixelColor(swatch.center()).rgb(), QColor(200, 30, 30).rgb());
    // The signal bar is drawn from the bar's indent, in the signal colour.
    const QRect rssi = cellRect(0, "RSSI");
    // Samples 40 pixels into the RSSI cell: mostly red and little blue for the strong record.
    const QColor bar = image.pixelColor(rssi.left() + 40, rssi.center().y());
    EXPECT_GT(bar.red(), 200);
    EXPECT_LT(bar.blue(), 150);
    // A record missing from the latest scan has grey bars.
    const QColor greyBar = image.pixelColor(cellRect(2, "RSSI").left() + 40, cellRect(2, "RSSI").center().y());
    // Grey here means red and blue within 12 levels of each other.
    EXPECT_LT(std::abs(greyBar.red() - greyBar.blue()), 12);
    // The padlock sits at the SSID cell's right end of secured records only.
    auto darkPixels = [&](const QRect& r) {
        int n = 0;
        for (int x = r.right() - 14; x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                n += image.pixelColor(x, y).blue() > image.pixelColor(x, y).red() + 40;
        return n;
    };
    // The secured record shows more than 5 such pixels; the open one shows none.
    EXPECT_GT(darkPixels(cellRect(0, "SSID")), 5);
    EXPECT_EQ(darkPixels(cellRect(1, "SSID")), 0);

    // A selected row keeps its swatch.
    w.view.selectionModel()->select(w.model.index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage selected = w.view.viewport()->grab().toImage();
    EXPECT_EQ(selected.pixelColor(swatch.center()).rgb(), QColor(200, 30, 30).rgb());
    // Selection changes the BSSID cell's background while the swatch keeps its colour.
    EXPECT_NE(selected.pixelColor(cellRect(0, "BSSID").center()), image.pixelColor(cellRect(0, "BSSID").center()));
    // Set SKYVANE_TABLE_PNG to look at the table.
    const QString out = qEnvironmentVariable("SKYVANE_TABLE_PNG");
    // With the variable empty or unset, nothing is written.
    if (!out.isEmpty())
        w.view.grab().save(out);
}

TEST(NetworksTableSort, StableByTheColumnsKeyAndComparison)
{
    auto make = [](const char* ssid, qint64 rssi, const char* vendor) {
        auto r = std::make_shared<FakeRow>();
        r->ssid = ssid;
        r->rssi = rssi;
        r->vendor = vendor;
        return r;
    };
    // Two SSIDs tie at -60 and two vendors differ only in case, so stability and case handling
    // both show in the results.
    const QVector<std::shared_ptr<FakeRow>> fakes = {make("net10", -60, "acme"), make("net9", -70, "Acme"),
                                                     make("Net1", -60, "Beta"), make("net2", -80, "alpha")};
    auto order = [&](const char* id, bool ascending) {
        QVector<SVNetworkRow> rows(fakes.begin(), fakes.end());
        sortNetworkRows(rows, id, ascending);
        QStringList ssids;
        for (const SVNetworkRow& r : rows)
            ssids << r->ssidValue();
        return ssids.join(' ').toStdString();
    };
    // SSIDs compare ignoring case and with their digits by value, so net9 comes before net10.
    EXPECT_EQ(order("SSID", true), "Net1 net2 net9 net10");
    EXPECT_EQ(order("SSID", false), "net10 net9 net2 Net1");
    EXPECT_EQ(order("RSSI", true), "net2 net9 net10 Net1");  // equal levels keep their order
    EXPECT_EQ(order("RSSI", false), "net10 Net1 net9 net2");
    EXPECT_EQ(order("VENDOR", true), "net10 net9 net2 Net1"); // "acme" and "Acme" are equal
    // The swatch column gives no ordering, so the input order is kept.
    EXPECT_EQ(order("IS_USER_HIDDEN", true), "net10 net9 Net1 net2");
}

TEST(NetworksTableSort, HeaderClicksSortAndKeepTheSelection)
{
    SetUpTable<QTreeView> table;
    SVNetworksTableModel& model = table.model;
    QTreeView& view = table.view;
    auto a = record(1, -70, false), b = record(2, -40, false), c = record(3, -55, false);
    view.show();
    reloadNetworksView(view, model, rowsOf({a, b, c}));
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Each emission carries the sort identifier and an ascending flag.
    QSignalSpy sorted(&model, &SVNetworksTableModel::sortDescriptorsDidChange);
    view.header()->setSortIndicator(column("RSSI"), Qt::DescendingOrder);
    ASSERT_EQ(sorted.count(), 1);
    EXPECT_EQ(sorted.at(0).at(0).toString(), "RSSI");
    EXPECT_FALSE(sorted.at(0).at(1).toBool());
    EXPECT_EQ(model.rowAt(0), b);
    EXPECT_EQ(model.rowAt(2), a);
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    // The selection followed record a from row 0 to row 2.
    EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 2); // still record a

    // The swatch column is not sortable: the sort stays on RSSI.
    view.header()->setSortIndicator(column("IS_USER_HIDDEN"), Qt::AscendingOrder);
    EXPECT_EQ(sorted.count(), 1);
    EXPECT_EQ(view.header()->sortIndicatorSection(), column("RSSI"));
    EXPECT_EQ(model.sortIdentifier(), "RSSI");
    // The setup centres the header's section titles.
    EXPECT_EQ(view.header()->defaultAlignment(), Qt::AlignCenter);
}

TEST(CSVExport, ColumnsFollowTheDisplayOrder)
{
    // An empty model with one column per network column, just to give the header its sections.
    QStandardItemModel model(0, int(networkColumns().size()));
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    header.moveSection(networkColumnIndex("RSSI"), 0);
    header.hideSection(networkColumnIndex("SSID"));
    // Identifiers in visual order, with hidden sections included.
    const QStringList ids = tableColumnIdentifiers(header);
    ASSERT_EQ(ids.size(), int(networkColumns().size()));
    // The moved RSSI comes first, then the columns in front of it follow in their old order.
    EXPECT_EQ(ids.mid(0, 3), (QStringList{"RSSI", "IS_USER_HIDDEN", "BSSID"}));
    EXPECT_TRUE(ids.contains("SSID")) << "hidden columns are exported too";
}
