// CSV export of a day-long survey: 500 networks heard every 2 s for 8 hours
// (14,400 samples each): the records copied, their lines made and the bytes
// written through the file writer. Then, over many records, the part that
// holds the main thread apart from the part the export's thread does.

#include "BenchSupport.h"

#include "model/SVCSVExport.h"
#include "model/SVNetwork.h"
#include "model/SVNetworkColumns.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

namespace {

constexpr int kNetworks = 500;
constexpr int kSamples = 8 * 3600 / 2;

const SVNetworkList& survey()
{
    static const SVNetworkList list = [] {
        SVNetworkList l;
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        for (int r = 0; r < kNetworks; ++r) {
            const QString bssid = bench::oui(r % bench::kVendors) + QString::asprintf(":%02X:%02X:%02X", r & 0xff, r >> 8, r % 7);
            const QVariantMap scan = {
                {"bssid", bssid}, {"ssid", QStringLiteral("Survey, network \"%1\"").arg(r)},
                {"channelNumber", r % 2 ? 36 + 4 * (r % 8) : 1 + r % 11}, {"rssiValue", -60},
                {"noiseMeasurement", -92}, {"ibss", false}, {"beaconInterval", 100}, {"phyMode", 0},
                {"securityMode", std::numeric_limits<qint64>::max()}};
            auto n = SVNetwork::initWithDictionary(scan);
            for (int i = 0; i < kSamples; ++i)
                n->addDataPoint(SVDataPoint(-50 - (i + r) % 40, -92, -1, -1, start.addSecs(qint64(i) * 2)));
            l.append(n);
        }
        return l;
    }();
    return list;
}

QStringList allColumns()
{
    QStringList ids;
    for (const auto& c : networkColumns())
        ids << c.identifier;
    return ids;
}

void BM_CSVExportEightHourSurvey(benchmark::State& state)
{
    const SVNetworkList& networks = survey();
    const QStringList ids = allColumns();
    QTemporaryDir dir;
    const QString path = dir.filePath("survey.csv");
    for (auto _ : state) {
        const SVCSVExportSnapshot snapshot = csvExportSnapshot(path, networks, ids, int(state.range(0)));
        QString error;
        if (!writeCSVExport(snapshot, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
    state.counters["samples"] = double(kNetworks) * kSamples;
}
BENCHMARK(BM_CSVExportEightHourSurvey)->Arg(1)->Arg(0)->ArgName("units")->Unit(benchmark::kMillisecond);

// Many records of a few samples each, as a long survey of a crowded place leaves.
const SVNetworkList& manyRecords(int count)
{
    static SVNetworkList list;
    if (list.size() != count) {
        list.clear();
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
        for (int r = 0; r < count; ++r) {
            const QString bssid = bench::oui(r % bench::kVendors)
                + QString::asprintf(":%02X:%02X:%02X", r & 0xff, (r >> 8) & 0xff, (r >> 16) & 0xff);
            auto n = SVNetwork::initWithDictionary(
                {{"bssid", bssid}, {"ssid", QStringLiteral("Net %1").arg(r % 500)}, {"channelNumber", 1 + r % 11},
                 {"rssiValue", -60}, {"noiseMeasurement", -92}, {"ibss", false}, {"beaconInterval", 100},
                 {"phyMode", 0}, {"securityMode", std::numeric_limits<qint64>::max()}});
            for (int i = 0; i < 3; ++i)
                n->addDataPoint(SVDataPoint(-50 - (i + r) % 40, -92, -1, -1, start.addSecs(qint64(i) * 2)));
            list.append(n);
        }
    }
    return list;
}

// What holds the main thread: copying the records.
void BM_CSVExportOnTheMainThread(benchmark::State& state)
{
    const SVNetworkList& networks = manyRecords(int(state.range(0)));
    const QStringList ids = allColumns();
    for (auto _ : state) {
        SVCSVExportSnapshot copies = csvExportSnapshot(QString(), networks, ids, 1);
        // The copies go on the export's thread, after the lines.
        state.PauseTiming();
        copies = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVExportOnTheMainThread)->ArgName("records")->Arg(20000)->Arg(200000)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// What the export's own thread does before writing: the lines of the copies.
void BM_CSVExportLines(benchmark::State& state)
{
    const SVCSVExportSnapshot snapshot = csvExportSnapshot(QString(), manyRecords(int(state.range(0))), allColumns(), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(csvExportLines(snapshot));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVExportLines)->ArgName("records")->Arg(20000)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runInApplication<QCoreApplication>(argc, argv);
}
