// What a user waits for in the real window, drawn offscreen at 1500x950:
// from a key typed in the filter field, or a click on a column header, to
// the network table's next repaint. The window plays a scenario of the
// shipped networks repeated to the size asked for, stops scanning once it
// shows them, and then only the user's input moves it.

#include "BenchSupport.h"

#include "app/AppDelegate.h"
#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVToolbar.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "model/SVDefaultsKeys.h"
#include "model/SVNetworkColumns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <memory>

namespace {

// Runs the event loop until done() holds or the milliseconds have passed.
// Sleeps between events, so the process's CPU time is the window's own.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // the bound is checked at least this often
    wake.start(50);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void typeKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

void click(QWidget* w, QPoint at)
{
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// The shipped scenario's networks repeated under new BSSIDs up to count.
QString scenarioOf(const QTemporaryDir& dir, int count)
{
    QFile shipped(sv::resourcePath(QStringLiteral("scenarios/office.json")));
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    QJsonObject scenario = QJsonDocument::fromJson(shipped.readAll()).object();
    const QJsonArray base = scenario.value(QStringLiteral("networks")).toArray();
    QJsonArray networks;
    for (int i = 0; i < count; ++i) {
        QJsonObject n = base.at(i % base.size()).toObject();
        if (const int copy = i / int(base.size())) {
            QStringList octets = n.value(QStringLiteral("bssid")).toString().split(QLatin1Char(':'));
            octets[2] = QStringLiteral("%1").arg((octets[2].toInt(nullptr, 16) + (copy >> 8)) & 0xFF, 2, 16, QLatin1Char('0'));
            octets[3] = QStringLiteral("%1").arg((octets[3].toInt(nullptr, 16) + copy) & 0xFF, 2, 16, QLatin1Char('0'));
            n.insert(QStringLiteral("bssid"), octets.join(QLatin1Char(':')));
        }
        networks.append(n);
    }
    scenario.insert(QStringLiteral("networks"), networks);
    scenario.remove(QStringLiteral("scanScript")); // no failed scans: every network shows at once
    const QString path = dir.filePath(QStringLiteral("scenario-%1.json").arg(count));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(scenario).toJson()) < 0)
        return {};
    return path;
}

// A window showing count networks, scanning stopped.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<AppDelegate> app;
    bool ready = false;

    explicit Window(int count)
    {
        SVAlert::setAutomaticResponder([](const SVAlert&) { return 1001; });
        // From the second window on the run counts as not the first: its
        // vendor database check must stay on this machine.
        sv::UserDefaults::standardUserDefaults().setString(QStringLiteral("http://127.0.0.1:9/vendors.plist.zip"),
                                                           SVDefaultsKey::VendorsDatabaseURL);
        AppDelegate::Options options;
        options.scenarioPath = scenarioOf(dir, count);
        options.scanTimerIntervalMs = 20;
        app = std::make_unique<AppDelegate>(options);
        app->awakeFromNib();
        app->applicationWillFinishLaunching();
        app->window()->resize(1500, 950);
        ready = waitFor([&] { return app->networks().size() >= count * 9 / 10; }, 120000);
        app->doStop();
        waitFor([] { return false; }, 100);
    }
    ~Window() { app->applicationWillTerminate(); }

    QTreeView* table() const { return app->networksView(); }

    // Runs input, then the event loop until the table has painted; the
    // seconds it took, or a negative number when it never painted.
    double untilTablePaints(const std::function<void()>& input)
    {
        struct Watch : QObject {
            bool painted = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    painted = true;
                return false;
            }
        } watch;
        QCoreApplication::processEvents(); // nothing left over from before
        table()->viewport()->installEventFilter(&watch);
        QElapsedTimer timer;
        timer.start();
        input();
        waitFor([&] { return watch.painted; }, 5000);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        table()->viewport()->removeEventFilter(&watch);
        return watch.painted ? seconds : -1;
    }
};

std::unique_ptr<Window> window; // one at a time, for the benchmarks of one size
int made = -1;

std::unique_ptr<Window>& windowOf(int count)
{
    if (made != count) {
        window.reset();
        window = std::make_unique<Window>(count);
        made = count;
    }
    return window;
}

// Times one input an iteration, from the input to the table's repaint.
void timeInputs(benchmark::State& state, Window& w, const std::function<void(int)>& input)
{
    int at = 0;
    double total = 0, worst = 0;
    for (auto _ : state) {
        const int step = at++;
        const double s = w.untilTablePaints([&] { input(step); });
        if (s < 0) {
            state.SkipWithError("the table did not repaint");
            return;
        }
        total += s;
        worst = std::max(worst, s);
    }
    state.counters["mean_ms"] = total * 1e3 / double(state.iterations());
    state.counters["worst_ms"] = worst * 1e3;
}

Window* readyWindow(benchmark::State& state)
{
    Window* w = windowOf(int(state.range(0))).get();
    if (!w->ready) {
        state.SkipWithError("the scenario did not show");
        return nullptr;
    }
    return w;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("networks");
    for (int networks : {10, 37, 50, 100, 500, 2000, 5000})
        b->Arg(networks);
    b->Iterations(24)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Types a few letters of a name and takes them back, one key at a time.
void BM_FilterKeystroke(benchmark::State& state)
{
    Window* w = readyWindow(state);
    if (!w)
        return;
    QLineEdit* field = w->app->window()->toolbar().filterField;
    field->clear();
    const QString word = QStringLiteral("Mer");
    timeInputs(state, *w, [&](int at) {
        // Three letters forward, three back.
        const int step = at % 6;
        if (step < 3)
            typeKey(field, word.at(step).toUpper().unicode(), word.mid(step, 1));
        else
            typeKey(field, Qt::Key_Backspace);
    });
    state.counters["shown"] = double(w->app->filteredNetworks().size());
}
BENCHMARK(BM_FilterKeystroke)->Apply(sizes);

// Clicks the Signal and the SSID headers in turn.
void BM_SortByHeader(benchmark::State& state)
{
    Window* w = readyWindow(state);
    if (!w)
        return;
    w->app->window()->toolbar().filterField->clear();
    w->app->onFilter(QString());
    QHeaderView* header = w->table()->header();
    timeInputs(state, *w, [&](int at) {
        const int logical = networkColumnIndex(QString::fromLatin1(at % 2 ? "SSID" : "RSSI"));
        const int x = header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
        click(header->viewport(), QPoint(x, header->height() / 2));
    });
}
BENCHMARK(BM_SortByHeader)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    return bench::runInApplication<QApplication>(argc, argv, {}, [] { window.reset(); });
}
