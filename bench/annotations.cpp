// A million annotations: the store written to annotations.plist (what the
// background saver does after an edit), its size asked before an import,
// and an annotations CSV file of the same size read for import; the memory
// of reading a hostile file, a 32 MB line of commas (run first, so the
// process's peak is its own); and a note of millions of doubled quotes.

#include "BenchSupport.h"

#include "model/SVCSVExport.h"
#include "model/SVAnnotationsHelper.h"

#include <QTemporaryDir>

namespace {

void BM_ImportA32MBLineOfCommas(benchmark::State& state)
{
    const QString text(32 * 1024 * 1024, QLatin1Char(','));
    const long before = bench::residentKiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAnnotationsCSV(text).refusal);
    state.counters["peak_MiB_above_text"] = double(bench::highWaterKiB() - before) / 1024.0;
}
BENCHMARK(BM_ImportA32MBLineOfCommas)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

// A note of 16,000,000 doubled quotes (32 MB), at a quarter, half and whole size:
// the time grows as the text does.
void BM_ImportANoteOfDoubledQuotes(benchmark::State& state)
{
    const qsizetype quotes = state.range(0);
    QString text = QStringLiteral("00:1B:63:00:00:01,\"");
    text += QString(2 * quotes, QLatin1Char('"'));
    text += QStringLiteral("\"\n");
    for (auto _ : state) {
        const SVAnnotationsImport import = parseAnnotationsCSV(text);
        if (import.entries.size() != 1 || import.entries.first().second.size() != quotes)
            state.SkipWithError("wrong note");
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ImportANoteOfDoubledQuotes)
    ->Arg(4000000)->Arg(8000000)->Arg(16000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

constexpr int kNotes = 1000000;

QString bssid(int i)
{
    return QString::asprintf("02:%02X:%02X:%02X:%02X:%02X", (i >> 24) & 0xFF, (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                             i & 0xFF, i % 251);
}

// Each save reads the file first (another window may have written to it),
// then writes it. The notes are short enough for the file to stay within
// what is read back at the next start.
void BM_SaveAMillionNotes(benchmark::State& state)
{
    QTemporaryDir dir;
    SVAnnotationsHelper store(dir.filePath("Skyvane"));
    for (int i = 0; i < kNotes; ++i)
        store.setAnnotationsForNetwork(bssid(i), QStringLiteral("desk %1 &").arg(i));
    for (auto _ : state) {
        store.setAnnotationsForNetwork(bssid(0), QStringLiteral("edited %1").arg(state.iterations()));
        if (!store.saveToDisk())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_SaveAMillionNotes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// What an import asks before it changes anything: the size the store's
// file would have.
void BM_SizeOfAMillionNotes(benchmark::State& state)
{
    QTemporaryDir dir;
    SVAnnotationsHelper store(dir.filePath("Skyvane"));
    for (int i = 0; i < kNotes; ++i)
        store.setAnnotationsForNetwork(bssid(i), QStringLiteral("desk %1 <by the door> & window").arg(i));
    const QList<std::pair<QString, QString>> entries{{bssid(kNotes), QStringLiteral("one more")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(store.fileSizeWith(entries));
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_SizeOfAMillionNotes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_ParseAMillionLineImport(benchmark::State& state)
{
    QMap<QString, QString> notes;
    for (int i = 0; i < kNotes; ++i)
        notes.insert(bssid(i), QStringLiteral("desk %1, \"by the door\"").arg(i));
    const QString text = QString::fromUtf8(annotationsCSVData(notes));
    for (auto _ : state) {
        const SVAnnotationsImport import = parseAnnotationsCSV(text);
        benchmark::DoNotOptimize(import.entries.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseAMillionLineImport)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runInApplication<QCoreApplication>(argc, argv);
}
