// The network table's and the element tree's models keep Qt's model
// contract (indexes, parents, persistent indexes, the signals' order)
// through the changes a scan tick makes, with a view and its selection on
// them. Any breach aborts the test.

#include "elements/SVInfoElement.h"
#include "model/SVDataPoint.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkCollection.h"
#include "model/SVNetworkColumns.h"
#include "views/SVElementTreeModel.h"
#include "views/SVNetworksTableModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<SVNetwork> record(int n)
{
    QVariantMap d{{"bssid", QString("aa:bb:cc:00:00:%1").arg(n, 2, 16, QChar('0'))},
                  {"ssid", QString("net%1").arg(n)},
                  {"channelNumber", 1 + n % 11},
                  {"rssiValue", -40 - n},
                  {"noiseMeasurement", -95},
                  {"beaconInterval", 100},
                  {"ibss", false},
                  {"phyMode", 0},
                  {"securityMode", std::numeric_limits<qint64>::max()}};
    auto r = SVNetwork::initWithDictionary(d);
    r->addDataPoint(SVDataPoint(-40 - n, -95, -1, -1, QDateTime(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC)));
    return r;
}

} // namespace

TEST(ItemModelContract, NetworkTableThroughATicksChanges)
{
    SVNetworksTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);

    QVector<std::shared_ptr<SVNetwork>> records;
    for (int i = 0; i < 8; ++i)
        records << record(i);
    auto group = std::make_shared<SVNetworkCollection>("net-group");
    group->addObject(records[6]);
    group->addObject(records[7]);
    const auto ssidColumn = networkColumnIndex("SSID");

    // Each tick's list, from the one before it.
    const SVNetworkRow g = group;
    const SVNetworkRow r0 = records[0], r1 = records[1], r2 = records[2], r3 = records[3], r4 = records[4],
                       r5 = records[5];
    struct Tick {
        const char* what;
        QVector<SVNetworkRow> rows;
    } ticks[] = {
        {"first rows", {r0, r1, r2}},
        {"the same rows", {r0, r1, r2}},
        {"reordered", {r2, r0, r1}},
        {"rows added", {r2, r3, r0, r4, r1}},
        {"a row removed", {r2, r3, r4, r1}},
        {"a group row among them", {g, r2, r3, r4, r1}},
        {"the group moves", {r2, r3, g, r4, r1}},
        {"as many rows, one replaced", {r2, r3, g, r5, r1}},
        {"all gone", {}},
        {"back", {r1, g, r0}},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.what);
        // A selected row and a persistent index held, as the view holds them.
        const SVNetworkRow held = model.rowAt(0);
        const QPersistentModelIndex persistent(model.index(0, ssidColumn));
        if (held)
            view.selectionModel()->select(model.index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        model.setRows(t.rows);
        ASSERT_EQ(model.rowCount(), t.rows.size());
        const int now = model.rowOf(held.get());
        if (persistent.isValid()) {
            // The index went with its row, or the row is gone.
            EXPECT_EQ(persistent.row(), now);
            EXPECT_EQ(persistent.data().toString(), held->ssidValue());
        }
    }
    // Header clicks on the last list move the rows and what points at them.
    const QPersistentModelIndex first(model.index(model.rowOf(r0.get()), ssidColumn));
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        model.sort(ssidColumn, order);
        EXPECT_EQ(first.row(), model.rowOf(r0.get()));
        EXPECT_EQ(first.data().toString(), QString("net0"));
    }
}

TEST(ItemModelContract, ElementTreeThroughATicksChanges)
{
    SVElementTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);

    // New element objects on every tick, as a scan makes them.
    auto element = [](int id, QByteArray body) { return std::make_shared<SVInfoElement>(id, std::move(body)); };
    QByteArray ht(26, 0);
    ht[0] = char(0x6E);
    ht[3] = char(0xFF);
    auto beacon = [&](bool withHT, bool withRates) {
        std::vector<std::shared_ptr<SVInfoElement>> out{element(0, "Office")};
        if (withRates)
            out.push_back(element(1, QByteArray::fromHex("8c129824")));
        if (withHT)
            out.push_back(element(45, ht));
        out.push_back(element(3, QByteArray::fromHex("06")));
        return out;
    };
    model.setElements(beacon(true, true));
    view.expandAll();
    const QModelIndex htRow = model.match(model.index(0, 0), SVElementTreeModel::IsElementRole, true, -1).value(2);
    ASSERT_TRUE(htRow.isValid());
    ASSERT_GT(model.rowCount(htRow), 0);
    view.selectionModel()->setCurrentIndex(model.index(0, 0, htRow), QItemSelectionModel::ClearAndSelect);

    // Sorting moves the open rows and the selection with their elements.
    const QPersistentModelIndex field(model.index(0, SVElementTreeModel::FieldsColumn, htRow));
    const QString fieldText = field.data().toString();
    model.sort(SVElementTreeModel::IdColumn, Qt::DescendingOrder);
    ASSERT_TRUE(field.isValid());
    EXPECT_EQ(field.data().toString(), fieldText);
    EXPECT_EQ(model.elementAt(field)->ieID(), 45);
    EXPECT_EQ(model.elementAt(model.index(0, 0))->ieID(), 45);

    // Ticks: elements come and go while the order is kept, then none.
    model.setElements(beacon(false, true));
    model.setElements(beacon(true, false));
    view.expandAll();
    model.setFontSize(15);
    model.sort(-1);
    EXPECT_EQ(model.elementAt(model.index(0, 0))->ieID(), 0);
    model.setElements({});
    EXPECT_EQ(model.rowCount(), 0);
    model.setElements(beacon(true, true));
    EXPECT_EQ(model.rowCount(), 4);
}
