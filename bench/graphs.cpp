// Repainting the three graphs offscreen at 1100 x 735 for a day-long survey:
// 500 records with 8 hours of samples each (one every 2 s); and the same at
// every size of survey from 10 to 2,000 records with an hour of samples,
// with the CPU time of the whole process (the drawing's helper threads
// included) beside the wall time.

#include "app/SVDefaults.h"
#include "model/SVDataPoint.h"
#include "platform/UserDefaults.h"
#include "model/SVNetwork.h"
#include "views/SVNetworkDetailsView.h"
#include "views/SVSignalStrengthView.h"
#include "views/SVSpectrumView.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <tuple>
#include <type_traits>

namespace {

const QDateTime kRef(QDate(2026, 3, 1), QTime(18, 0), Qt::UTC);
constexpr int kNetworks = 500;
constexpr int kStep = 2;

using List = SVSignalStrengthView::NetworkList;

// count records over the hours before kRef, on channels of both bands;
// every adHocEvery-th one ad hoc (none at 0), its line dashed.
List makeList(int hours, int count = kNetworks, int adHocEvery = 0)
{
    static const int channels[] = {1, 6, 11, 36, 40, 44, 48, 52, 100, 149, 157, 13};
    QRandomGenerator rng(hours);
    List list;
    for (int i = 0; i < count; ++i) {
        const int channel = channels[i % 12];
        const QVariantMap scan{{"bssid", QStringLiteral("%1:%2:%3").arg(bench::oui(i % bench::kVendors)).arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0'))},
                               {"channelNumber", channel},
                               {"ssid", QStringLiteral("net-%1").arg(i % 40)},
                               {"rssiValue", -60},
                               {"noiseMeasurement", -92},
                               {"ibss", adHocEvery > 0 && i % adHocEvery == adHocEvery - 1},
                               {"beaconInterval", 100},
                               {"phyMode", 0},
                               {"securityMode", 4}};
        auto n = SVNetwork::initWithDictionary(scan);
        const int base = -40 - int(rng.bounded(50));
        for (int t = hours * 3600; t >= 0; t -= kStep)
            n->addDataPoint(SVDataPoint(base + int(rng.bounded(7)) - 3, -92, -1, -1, kRef.addSecs(-t)));
        list << n;
    }
    list.front()->setUserHighlighted(true);
    return list;
}

const List& listFor(int hours, int count = kNetworks, int adHocEvery = 0)
{
    static std::map<std::tuple<int, int, int>, List> lists;
    const auto key = std::make_tuple(hours, count, adHocEvery);
    auto it = lists.find(key);
    if (it == lists.end())
        it = lists.emplace(key, makeList(hours, count, adHocEvery)).first;
    return it->second;
}

template <typename View>
std::unique_ptr<View> makeView(const List& list)
{
    auto v = std::make_unique<View>();
    v->resize(1100, 735);
    v->setUnits(1);
    if constexpr (std::is_base_of_v<SVSignalStrengthView, View>)
        v->setReferenceTime(kRef);
    v->setItemHighlightEnabled(true);
    v->setNetworks(list);
    return v;
}

// Scans as scanning makes them: every record a new sample near its own
// level, and the clock on by one scan.
class Scanner {
public:
    Scanner(List& list, QDateTime& now) : m_list(list), m_now(now)
    {
        for (const auto& n : list)
            m_levels.push_back(n->firstDataPoint()->rssiValue());
    }
    void scan()
    {
        m_now = m_now.addSecs(kStep);
        for (qsizetype i = 0; i < m_list.size(); ++i)
            m_list[i]->addDataPoint(
                SVDataPoint(m_levels[std::size_t(i)] + int(m_rng.bounded(7)) - 3, -92, -1, -1, m_now));
    }

private:
    List& m_list;
    QDateTime& m_now;
    std::vector<qint64> m_levels;
    QRandomGenerator m_rng{7};
};

// One full repaint as a tick causes it: new records, then a paint.
template <typename View>
void repaint(benchmark::State& state, View& view, const List& list, QImage& target)
{
    // The names' images and the static parts are kept from the first paint on.
    view.render(&target);
    for (auto _ : state) {
        view.setNetworks(list);
        view.render(&target);
        benchmark::ClobberMemory();
    }
}

// The pointer moving leftwards along the chart's newest 200 points at the
// height y (from the top), one point a repaint: each move picks a new
// sample of the highlighted line.
void hoverAlong(benchmark::State& state, SVSignalStrengthView& view, double y)
{
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    view.render(&target); // fills the cache
    const QRectF G = view.rectForChart(QRectF(0, 0, 1100, 735));
    int step = 0;
    for (auto _ : state) {
        const double x = G.right() - 5 - (step++ % 200);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        view.render(&target);
        benchmark::ClobberMemory();
    }
}

void BM_SignalGraphRepaint(benchmark::State& state)
{
    const List& list = listFor(int(state.range(1)));
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(state.range(0));
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    repaint(state, *view, list, target);
}
// Span in seconds, hours of history.
BENCHMARK(BM_SignalGraphRepaint)->Args({300, 8})->Args({3600, 8})->Args({300, 1})->Args({3600, 1})
    ->Unit(benchmark::kMillisecond);

// A data tick as scanning makes it: every record gets a new sample near
// its own level, and the graph's "now" moves on by one scan.
void BM_SignalGraphTick(benchmark::State& state)
{
    // Kept with its clock across the runs the library makes, so no run adds
    // samples older than the last one's.
    static List list = makeList(8);
    static QDateTime now = kRef;
    Scanner scanner(list, now);
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(state.range(0));
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    // Until the names' images at each record's usual levels are kept, as
    // they are a few minutes into a survey.
    for (int warm = 0; warm < 150; ++warm) {
        scanner.scan();
        view->setReferenceTime(now);
        view->setNetworks(list);
        view->render(&target);
    }
    for (auto _ : state) {
        state.PauseTiming();
        scanner.scan();
        state.ResumeTiming();
        view->setReferenceTime(now);
        view->setNetworks(list);
        view->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SignalGraphTick)->Arg(300)->Arg(3600)->Unit(benchmark::kMillisecond);

void BM_SignalGraphHoverRepaint(benchmark::State& state)
{
    const List& list = listFor(8);
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(300);
    hoverAlong(state, *view, 400);
}
BENCHMARK(BM_SignalGraphHoverRepaint)->Unit(benchmark::kMillisecond);

void BM_SpectrumRepaint(benchmark::State& state)
{
    // The app's defaults are registered in main (labels on); off is the user's choice.
    auto& defaults = sv::UserDefaults::standardUserDefaults();
    const QString labels = QStringLiteral("ShowNetworkLabel");
    if (state.range(0) == 0)
        defaults.setBool(false, labels);
    const List& list = listFor(8);
    auto view = makeView<SVSpectrumView>(list);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    repaint(state, *view, list, target);
    defaults.removeObjectForKey(labels);
}
// Network labels shown (1, the default) or hidden (0).
BENCHMARK(BM_SpectrumRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DetailChartRepaint(benchmark::State& state)
{
    const List& list = listFor(8);
    auto view = makeView<SVNetworkDetailsView>(list);
    view->setTimescale(28800);
    view->setNetwork(list.front());
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->setNetworks(list);
        view->setNetwork(list.front());
        view->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DetailChartRepaint)->Unit(benchmark::kMillisecond);

// The pointer moving along the selected network's history: a new bubble on
// every move, over both bar charts.
void BM_DetailChartHoverRepaint(benchmark::State& state)
{
    const List& list = listFor(8);
    auto view = makeView<SVNetworkDetailsView>(list);
    view->setTimescale(300);
    view->setNetwork(list.front());
    const QRectF G = view->rectForChart(QRectF(0, 0, 1100, 735));
    hoverAlong(state, *view, 735 - (G.y() + G.height() / 2));
}
BENCHMARK(BM_DetailChartHoverRepaint)->Unit(benchmark::kMillisecond);

// ---- every size of survey ----

// The record counts the graphs must keep their speed at, the shipped
// scenario's 37 and the step at 50/51 among them.
void counts(benchmark::internal::Benchmark* b)
{
    for (int n : {10, 37, 50, 51, 100, 500, 2000})
        b->Arg(n);
    b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

void signalAt(benchmark::State& state, qint64 span, int adHocEvery = 0)
{
    const List& list = listFor(1, int(state.range(0)), adHocEvery);
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(span);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    repaint(state, *view, list, target);
}
// The shortest span, and the widest (a whole hour of samples on screen).
void BM_SignalGraph300s(benchmark::State& state) { signalAt(state, 300); }
void BM_SignalGraphWidest(benchmark::State& state) { signalAt(state, 3600); }
BENCHMARK(BM_SignalGraph300s)->Apply(counts);
BENCHMARK(BM_SignalGraphWidest)->Apply(counts);

// Every line drawn again, as a change of span makes it: the span steps
// between two next to each other from paint to paint.
void wholeAt(benchmark::State& state, qint64 span)
{
    const List& list = listFor(1, int(state.range(0)));
    auto view = makeView<SVSignalStrengthView>(list);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    view->render(&target);
    qint64 step = 0;
    for (auto _ : state) {
        view->setTimescale(span + (step++ % 2));
        view->setNetworks(list);
        view->render(&target);
        benchmark::ClobberMemory();
    }
}
void BM_SignalWhole300s(benchmark::State& state) { wholeAt(state, 300); }
void BM_SignalWholeWidest(benchmark::State& state) { wholeAt(state, 3599); }
BENCHMARK(BM_SignalWhole300s)->Apply(counts);
BENCHMARK(BM_SignalWholeWidest)->Apply(counts);

// One record in 37 ad hoc, as in the shipped scenario: their lines dashed.
void BM_SignalGraph300sAdHoc(benchmark::State& state) { signalAt(state, 300, 37); }
void BM_SignalGraphWidestAdHoc(benchmark::State& state) { signalAt(state, 3600, 37); }
BENCHMARK(BM_SignalGraph300sAdHoc)->Arg(37)->Arg(500)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalGraphWidestAdHoc)->Arg(37)->Arg(500)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Spectrum(benchmark::State& state)
{
    const List& list = listFor(1, int(state.range(0)));
    auto view = makeView<SVSpectrumView>(list);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    repaint(state, *view, list, target);
}
BENCHMARK(BM_Spectrum)->Apply(counts);

void BM_DetailChart(benchmark::State& state)
{
    const List& list = listFor(1, int(state.range(0)));
    auto view = makeView<SVNetworkDetailsView>(list);
    view->setTimescale(3600);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    view->setNetwork(list.front());
    view->render(&target);
    for (auto _ : state) {
        view->setNetworks(list);
        view->setNetwork(list.front());
        view->render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DetailChart)->Apply(counts);

// A data tick at every size of survey: one sample more for every record
// and the axis moved on by one scan, at the shortest span and the widest.
void tickAt(benchmark::State& state, qint64 span)
{
    // Each run its own records and clock, so no run adds samples older than
    // the last one's and the other benchmarks keep theirs.
    const int count = int(state.range(0));
    List list = makeList(1, count);
    QDateTime now = kRef;
    Scanner scanner(list, now);
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(span);
    QImage target(1100, 735, QImage::Format_ARGB32_Premultiplied);
    auto tick = [&] {
        view->setReferenceTime(now);
        view->setNetworks(list);
        view->render(&target);
    };
    for (int warm = 0; warm < 20; ++warm) {
        scanner.scan();
        tick();
    }
    for (auto _ : state) {
        state.PauseTiming();
        scanner.scan();
        state.ResumeTiming();
        tick();
        benchmark::ClobberMemory();
    }
}
void BM_SignalTick300s(benchmark::State& state) { tickAt(state, 300); }
void BM_SignalTickWidest(benchmark::State& state) { tickAt(state, 3600); }
BENCHMARK(BM_SignalTick300s)->Apply(counts);
BENCHMARK(BM_SignalTickWidest)->Apply(counts);

// The pointer along the highlighted line of the signal graph.
void BM_Hover(benchmark::State& state)
{
    const List& list = listFor(1, int(state.range(0)));
    auto view = makeView<SVSignalStrengthView>(list);
    view->setTimescale(300);
    hoverAlong(state, *view, 400);
}
BENCHMARK(BM_Hover)->Apply(counts);

} // namespace

int main(int argc, char** argv)
{
    // What the views read, as the app registers it at launch.
    return bench::runInApplication<QApplication>(argc, argv, [] {
        registerDefaults(sv::UserDefaults::standardUserDefaults());
    });
}
