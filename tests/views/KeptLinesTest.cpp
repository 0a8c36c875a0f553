#include "model/Beacon.h"

#include "model/SVNetwork.h"
#include "views/SVKeptLines.h"
#include "views/SVSignalStrengthView.h"

#include <gtest/gtest.h>

#include <functional>

using namespace beacon;
using namespace sv::graph;

namespace {

const QDateTime kRef(QDate(2026, 3, 1), QTime(10, 0, 1), Qt::UTC);

// A survey as scanning builds it: every record a sample each 2 s tick, at
// a level of its own give or take a little (so the drawing order by
// average level stays put), every fifth one ad hoc (dashed).
class Survey {
public:
    explicit Survey(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString bssid = QStringLiteral("00:1B:63:00:%1:%2")
                                      .arg(i / 256, 2, 16, QLatin1Char('0'))
                                      .arg(i % 256, 2, 16, QLatin1Char('0'))
                                      .toUpper();
            QVariantMap dictionary = scan(1 + i % 11, {}, std::numeric_limits<qint64>::max(), bssid);
            dictionary["ibss"] = i % 5 == 4;
            auto n = SVNetwork::initWithDictionary(dictionary);
            n->setColor(QColor::fromHsv((i * 47) % 360, 200, 255));
            m_list << n;
            m_levels.push_back(-95 + (i * 7) % 80);
        }
        m_list[1]->setUserHighlighted(true);
        // An hour of history, with a gap of more than a minute in one line.
        for (int t = 3600; t > 0; t -= 2)
            addScan(kRef.addSecs(-t), t);
    }
    void tick()
    {
        m_now = m_now.addSecs(2);
        addScan(m_now, 0);
    }
    const SVSignalStrengthView::NetworkList& list() const { return m_list; }
    QDateTime now() const { return m_now; }

private:
    void addScan(const QDateTime& at, int age)
    {
        for (qsizetype i = 0; i < m_list.size(); ++i) {
            if (i == 2 && age > 400 && age < 500)
                continue;
            const qint64 level = m_levels[std::size_t(i)] + (age / 2 + i) % 3 - 1;
            m_list[i]->addDataPoint(SVDataPoint(level, -95, -1, -1, at));
        }
    }
    SVSignalStrengthView::NetworkList m_list;
    std::vector<qint64> m_levels;
    QDateTime m_now = kRef;
};

std::unique_ptr<SVSignalStrengthView> makeView(const Survey& survey, qint64 span)
{
    auto v = std::make_unique<SVSignalStrengthView>();
    v->resize(1100, 735);
    v->setUnits(1);
    v->setTimescale(span);
    v->setItemHighlightEnabled(true);
    v->setNowFunction([] { return kRef; });
    v->setReferenceTime(survey.now());
    v->setNetworks(survey.list());
    return v;
}

QImage render(QWidget& v)
{
    return v.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels whose channels differ by more than tolerance, and the largest difference.
std::pair<int, int> difference(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0, worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                    std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            worst = std::max(worst, d);
            count += d > tolerance ? 1 : 0;
        }
    }
    return {count, worst};
}

} // namespace

// The kept lines, moved tick after tick and drawn again only where the
// strip came in, are the lines drawn afresh: pixel for pixel, but for a
// few dozen where lines cross and their rounding differs by a few levels.
TEST(KeptLines, AfterManyTicksTheGraphIsTheFreshDrawing)
{
    for (const qint64 span : {300, 3600}) {
        for (const int count : {37, 80}) {
            Survey survey(count);
            auto kept = makeView(survey, span);
            render(*kept);
            for (int t = 0; t < 60; ++t) {
                survey.tick();
                kept->setReferenceTime(survey.now());
                kept->setNetworks(survey.list());
                render(*kept);
            }
            auto fresh = makeView(survey, span);
            const auto [apart, worst] = difference(render(*kept), render(*fresh), 2);
            EXPECT_LE(worst, 4) << span << " s, " << count << " records";
            EXPECT_LE(apart, 40) << span << " s, " << count << " records";
        }
    }
}

// Whatever changes what the lines show besides a tick draws them all again.
TEST(KeptLines, EveryOtherChangeDrawsTheLinesAgain)
{
    using List = SVSignalStrengthView::NetworkList;
    // Each change returns the records both graphs then get.
    using Change = std::function<List(const List&, SVSignalStrengthView&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"colour", [](const List& l, SVSignalStrengthView&) { l[5]->setColor(Qt::white); return l; }},
        {"hidden by the user", [](const List& l, SVSignalStrengthView&) { l[5]->setUserHidden(true); return l; }},
        {"highlighted", [](const List& l, SVSignalStrengthView&) { l[6]->setUserHighlighted(true); return l; }},
        {"emphasis off", [](const List& l, SVSignalStrengthView& v) { v.setItemHighlightEnabled(false); return l; }},
        {"units", [](const List& l, SVSignalStrengthView& v) { v.setUnits(0); return l; }},
        {"span", [](const List& l, SVSignalStrengthView& v) { v.setTimescale(600); return l; }},
        {"size", [](const List& l, SVSignalStrengthView& v) { v.resize(1000, 700); return l; }},
        {"record removed", [](const List& l, SVSignalStrengthView&) { List less = l; less.removeAt(3); return less; }},
    };
    for (const auto& c : cases) {
        Survey survey(37);
        auto kept = makeView(survey, 300);
        render(*kept);
        for (int t = 0; t < 2; ++t) {
            survey.tick();
            kept->setReferenceTime(survey.now());
            kept->setNetworks(survey.list());
            render(*kept);
        }
        const List list = c.change(survey.list(), *kept);
        kept->setNetworks(list);
        const QImage got = render(*kept);

        auto fresh = makeView(survey, 300);
        fresh->resize(kept->size());
        fresh->setUnits(kept->units());
        fresh->setTimescale(kept->timescale());
        fresh->setItemHighlightEnabled(kept->itemHighlightEnabled());
        fresh->setNetworks(list);
        const auto [count, worst] = difference(got, render(*fresh), 2);
        EXPECT_EQ(count, 0) << c.name << "; worst " << worst;
    }
}

// Records that came new, or with samples older than the kept drawing.
TEST(KeptLines, PlanFollowsTheRecords)
{
    LinesKey key{QRectF(45, 35, 880, 670), QSize(1100, 735), 1.0, 1, 73, 300, true, 1.0};
    const double perSecond = 880.0 / 300;
    auto mark = [](const void* id, double first, double last, std::size_t count) {
        LineMark m;
        m.record = id;
        m.hidden = false;
        m.first = first;
        m.last = last;
        m.count = count;
        return m;
    };
    int a = 0, b = 0;
    KeptLines kept{true, key, 1000, 1000 / perSecond, {mark(&a, 0, 1000 / perSecond, 100)}};
    const double now = 1006 / perSecond;
    const struct {
        const char* name;
        std::vector<LineMark> marks;
        qint64 column;
        bool whole;
    } cases[] = {
        {"one sample more", {mark(&a, 0, now, 101)}, 1006, false},
        {"nothing new, the axis still", {mark(&a, 0, 1000 / perSecond, 100)}, 1000, false},
        {"a new record, all of it new", {mark(&a, 0, now, 101), mark(&b, now, now, 1)}, 1006, false},
        {"a record with history", {mark(&a, 0, now, 101), mark(&b, 0, now, 50)}, 1006, true},
        {"the record gone", {}, 1006, true},
        {"the axis moved back", {mark(&a, 0, now, 101)}, 999, true},
        {"a whole chart further", {mark(&a, 0, now, 101)}, 1000 + 900, true},
        {"samples replaced", {mark(&a, 0, 1000 / perSecond, 101)}, 1006, true},
        {"samples dropped within sight", {mark(&a, now - 100, now, 60)}, 1006, true},
        {"samples dropped out of sight", {mark(&a, 2, now, 100)}, 1006, false},
    };
    for (const auto& c : cases) {
        const LinesPlan plan = planLines(kept, key, c.column, c.column / perSecond, c.marks, 1.5);
        EXPECT_EQ(plan.whole, c.whole) << c.name;
        if (!plan.whole) {
            EXPECT_EQ(plan.shift, c.column - 1000) << c.name;
            // The strip reaches back over the last kept sample and the stub.
            EXPECT_LE(plan.stripLeft, key.G.right() - double(plan.shift) - 3 - 1.5) << c.name;
            EXPECT_GT(plan.stripLeft, key.G.right() - double(plan.shift) - 12) << c.name;
        }
    }
}
