/*
 * Builds a simulated Wi-Fi backend from a JSON scenario and plays it back the same way on every
 * run. fromFile caps the file's size and hands its bytes to fromJson. fromJson validates each key
 * through ScenarioReader, which keeps only the first complaint, and either builds a Scenario or
 * returns nullptr with that message. Each scan call is then recorded in m_calls, and its index
 * picks every network's per-scan values cyclically. Scripted outcomes override those values, and
 * broadcast results are kept in m_last for cachedScanResults. Power follows time steps counted
 * from construction until setPower overrides them, and all mutable state is guarded by m_mutex.
 */
#include "platform/wlan/SimulatedRadio.h"

#include "platform/Clock.h"
#include "platform/wlan/WlanElements.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace sv::wlan {

namespace {

// A value per scan: one number for all scans, or a list read cyclically in
// which an absent entry leaves the network out.
struct Series {
    std::vector<std::optional<int>> values;
    // The scan number is taken modulo the list's length. With values [-60, null, -70], scan 4
    // reads index 1, gets nullopt, and the network is left out of that scan. An empty list gives
    // nullopt for every scan.
    std::optional<int> at(int number) const
    {
        if (values.empty())
            return std::nullopt;
        return values[static_cast<size_t>(number) % values.size()];
    }
};

// base carries everything fixed; networksAt copies it and sets the signal and noise for the scan.
// hidden blanks the name only on broadcast scans, and broadcast false keeps the network out of
// every broadcast scan.
struct SimNetwork {
    CWNetwork base; // everything but signal and noise
    Series rssi;
    Series noise;
    bool hidden = false;
    bool broadcast = true;
};

// at is in seconds since the radio was made. powerOn uses the last step whose time has passed.
struct PowerStep {
    double at = 0;
    bool on = true;
};

// Bounds of the scenario's real numbers: a power step a year in, a rate
// far beyond any radio's.
constexpr double kLongestScenario = 365.0 * 24 * 3600;
constexpr double kFastestRate = 100000;

// When error tests true, the scan fails with it. Otherwise the scan returns nothing, and a
// broadcast one also clears the cached results.
struct ScriptedScan {
    bool empty = false;
    CWError error;
};

// The default description for a scripted kCWTimeoutErr that gives none of its own.
QString timeoutText() { return QStringLiteral("The operation timed out."); }

bool isAsciiHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Range first: converting a double outside int's range is undefined.
bool isWholeNumberIn(const QJsonValue& v, int lo, int hi)
{
    const double d = v.toDouble();
    return v.isDouble() && d >= lo && d <= hi && d == std::trunc(d);
}

// Reads one scenario, remembering where it is so every complaint names the key.
class ScenarioReader {
public:
    // source prefixes every message, so a complaint reads like "file: networks[2].channel:
    // missing".
    explicit ScenarioReader(QString source) : m_source(std::move(source)) {}

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Only the first failure is kept, so the message names the earliest problem in reading order
    // even though later reads go on.
    void fail(const QString& key, const QString& what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: %2: %3").arg(m_source, key, what);
    }

    // An absent key gives fallback, which may itself be nullopt. Callers tell "missing" from
    // "wrong" through failed(). A present but bad value records a failure and returns nullopt.
    std::optional<int> integer(const QJsonObject& o, const QString& key, const QString& path, int lo, int hi,
                               std::optional<int> fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!isWholeNumberIn(v, lo, hi)) {
            fail(path + key, QStringLiteral("expected a whole number from %1 to %2").arg(lo).arg(hi));
            return std::nullopt;
        }
        return static_cast<int>(v.toDouble());
    }

    // A number of seconds or Mb/s: finite, from lo to hi.
    std::optional<double> real(const QJsonObject& o, const QString& key, const QString& path, double lo, double hi,
                               const QString& what)
    {
        // Unlike integer, an absent key fails here too, because undefined is not a double. Callers
        // either require the key (power "at") or check contains first (transmitRate).
        const QJsonValue v = o.value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d < lo || d > hi) {
            fail(path + key, what);
            return std::nullopt;
        }
        return d;
    }

    // A value of the wrong type records a failure but still returns fallback, so reading can
    // continue.
    bool boolean(const QJsonObject& o, const QString& key, const QString& path, bool fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            fail(path + key, QStringLiteral("expected true or false"));
            return fallback;
        }
        return v.toBool();
    }

    // null counts as absent. Only a non-text value fails.
    std::optional<QString> string(const QJsonObject& o, const QString& key, const QString& path)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            fail(path + key, QStringLiteral("expected a text"));
            return std::nullopt;
        }
        return v.toString();
    }

    // An absent key gives a one-element list holding fallback, so every scan reads it (rssi -70,
    // noise 0). A list keeps its null entries as gaps and fails when empty. A bare null fails. A
    // single number becomes a one-element list.
    Series series(const QJsonObject& o, const QString& key, const QString& path, int fallback)
    {
        Series s;
        const QJsonValue v = o.value(key);
        auto dbm = [&](const QJsonValue& x, const QString& where) -> std::optional<int> {
            if (x.isNull())
                return std::nullopt;
            if (!isWholeNumberIn(x, -150, 0)) {
                fail(where, QStringLiteral("expected a whole number of dBm from -150 to 0, or null"));
                return std::nullopt;
            }
            return static_cast<int>(x.toDouble());
        };
        if (v.isUndefined()) {
            s.values.push_back(fallback);
        } else if (v.isArray()) {
            const QJsonArray a = v.toArray();
            if (a.isEmpty())
                fail(path + key, QStringLiteral("expected at least one value"));
            for (qsizetype i = 0; i < a.size(); ++i)
                s.values.push_back(dbm(a[i], QStringLiteral("%1%2[%3]").arg(path, key).arg(i)));
        } else if (v.isNull()) {
            fail(path + key, QStringLiteral("expected a number or a list of numbers"));
        } else {
            s.values.push_back(dbm(v, path + key));
        }
        return s;
    }

    // Absent or null gives an empty string. One-digit octets pass the pattern, so "a:b:c:d:e:f" is
    // accepted as written.
    QString bssid(const QJsonObject& o, const QString& path)
    {
        const auto text = string(o, QStringLiteral("bssid"), path);
        if (!text)
            return {};
        static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{1,2}(:[0-9A-Fa-f]{1,2}){5}$"));
        if (!form.match(*text).hasMatch()) {
            fail(path + QStringLiteral("bssid"), QStringLiteral("expected six hexadecimal octets separated by ':'"));
            return {};
        }
        return *text;
    }

    // Spaces are skipped anywhere, so "01 02 0a" gives three bytes. "abc" fails on its odd digit
    // count, and an absent key gives an empty array.
    QByteArray hex(const QJsonObject& o, const QString& key, const QString& path)
    {
        const auto text = string(o, key, path);
        if (!text)
            return {};
        // One pass over the digits: a regular expression over a long list
        // gives up and would refuse it with the wrong reason.
        QByteArray digits;
        digits.reserve(text->size());
        for (const QChar c : *text) {
            if (c == QLatin1Char(' '))
                continue;
            if (!isAsciiHexDigit(c.unicode())) {
                fail(path + key, QStringLiteral("expected hexadecimal bytes (pairs of digits)"));
                return {};
            }
            digits += char(c.unicode());
        }
        if (digits.size() % 2 != 0) {
            fail(path + key, QStringLiteral("expected hexadecimal bytes (pairs of digits)"));
            return {};
        }
        return QByteArray::fromHex(digits);
    }

private:
    QString m_source;
    QString m_error;
};

QString lineAndColumn(const QByteArray& text, int offset)
{
    int line = 1, column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

// Filled by fromJson. The radio's methods here only read it.
struct SimulatedRadio::Scenario {
    std::vector<SimNetwork> networks;
    std::vector<PowerStep> power;
    bool cachedResults = true;
    std::map<int, ScriptedScan> script;
    CWLinkState link;
};

// The size is checked before anything is read. Every message starts with the path as given.
std::shared_ptr<SimulatedRadio> SimulatedRadio::fromFile(const QString& name, const QString& path,
                                                         std::shared_ptr<Clock> clock, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return nullptr;
    }
    // Scenarios are small; refuse anything that is plainly not one.
    constexpr qint64 kLimit = 16 * 1024 * 1024;
    if (file.size() > kLimit) {
        if (error)
            *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(kLimit);
        return nullptr;
    }
    return fromJson(name, file.readAll(), QFileInfo(path).filePath(), std::move(clock), error);
}

// Keys are read in a fixed order: power, cachedResults, networks, associated, scanScript. The
// association comes after the networks because it looks its BSSID up among them. Any reader
// failure discards the whole scenario.
std::shared_ptr<SimulatedRadio> SimulatedRadio::fromJson(const QString& name, const QByteArray& json,
                                                         const QString& sourceName, std::shared_ptr<Clock> clock,
                                                         QString* error)
{
    // Returns nullptr so each failure path can be a single return statement.
    auto setError = [&](const QString& e) {
        if (error)
            *error = e;
        return nullptr;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return setError(QStringLiteral("%1: %2: %3")
                            .arg(sourceName, lineAndColumn(json, parseError.offset), parseError.errorString()));
    if (!doc.isObject())
        return setError(QStringLiteral("%1: top level: expected an object").arg(sourceName));
    const QJsonObject root = doc.object();
    ScenarioReader r(sourceName);
    auto sc = std::make_unique<Scenario>();

    // Power.
    const QJsonValue power = root.value(QStringLiteral("power"));
    // An absent key reads as true through toBool's default, so the radio is on from time 0.
    if (power.isBool() || power.isUndefined()) {
        sc->power.push_back({0, power.toBool(true)});
    } else if (power.isArray()) {
        const QJsonArray steps = power.toArray();
        // Each step needs "at" and "on". Equal times are allowed: with steps at 0 on, 5 off and 5
        // on, the radio is on from 5 seconds because powerOn keeps the last step that has passed.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString path = QStringLiteral("power[%1].").arg(i);
            if (!steps[i].isObject()) {
                r.fail(path.chopped(1), QStringLiteral("expected an object with \"at\" and \"on\""));
                break;
            }
            const QJsonObject s = steps[i].toObject();
            const double at = r.real(s, QStringLiteral("at"), path, 0, kLongestScenario,
                                     QStringLiteral("expected seconds from 0 to %1").arg(kLongestScenario))
                                  .value_or(0);
            if (!s.value(QStringLiteral("on")).isBool())
                r.fail(path + QStringLiteral("on"), QStringLiteral("expected true or false"));
            if (!sc->power.empty() && at < sc->power.back().at)
                r.fail(path + QStringLiteral("at"), QStringLiteral("times must not go back"));
            sc->power.push_back({at, s.value(QStringLiteral("on")).toBool()});
        }
    } else {
        r.fail(QStringLiteral("power"), QStringLiteral("expected true, false or a list of steps"));
    }

    sc->cachedResults = r.boolean(root, QStringLiteral("cachedResults"), QString(), true);

    // Networks.
    const QJsonValue nets = root.value(QStringLiteral("networks"));
    if (!nets.isUndefined() && !nets.isArray())
        r.fail(QStringLiteral("networks"), QStringLiteral("expected a list"));
    // toArray of a non-list gives an empty array, so the loop is skipped once the type has failed.
    const QJsonArray netArray = nets.toArray();
    for (qsizetype i = 0; i < netArray.size() && !r.failed(); ++i) {
        const QString path = QStringLiteral("networks[%1].").arg(i);
        if (!netArray[i].isObject()) {
            r.fail(path.chopped(1), QStringLiteral("expected an object"));
            break;
        }
        const QJsonObject o = netArray[i].toObject();
        SimNetwork n;
        n.base.setBssid(r.bssid(o, path));
        if (auto ssid = r.string(o, QStringLiteral("ssid"), path))
            n.base.setSsidData(ssid->toUtf8());
        // An absent channel returns nullopt without a failure, hence the explicit "missing"
        // complaint, added only when no earlier complaint exists.
        const auto channel = r.integer(o, QStringLiteral("channel"), path, 1, 196, std::nullopt);
        if (!channel && !r.failed())
            r.fail(path + QStringLiteral("channel"), QStringLiteral("missing"));
        // Without a band key, CWChannel derives it from the channel number, with 0 when the
        // channel is missing.
        const auto band = r.integer(o, QStringLiteral("band"), path, 1, 2,
                                    CWChannel::bandForChannelNumber(channel.value_or(0)));
        const QByteArray ies = r.hex(o, QStringLiteral("ies"), path);
        // Without a width key, the width comes from the elements, and an unknown width becomes 20
        // MHz.
        int fromIes = channelWidthFromElements(ies);
        const auto width = r.integer(o, QStringLiteral("width"), path, 0, 5,
                                     fromIes == kCWChannelWidthUnknown ? kCWChannelWidth20MHz : fromIes);
        // Leaves before *channel is dereferenced, since channel may be nullopt here.
        if (r.failed())
            break;
        n.base.setWlanChannel(CWChannel(*channel, band.value_or(0), width.value_or(0)));
        if (!ies.isEmpty())
            n.base.setInformationElementData(ies);
        // The beacon interval defaults to 100 when absent.
        n.base.setBeaconInterval(r.integer(o, QStringLiteral("beaconInterval"), path, 0, 65535, 100).value_or(0));
        n.base.setIbss(r.boolean(o, QStringLiteral("ibss"), path, false));
        // Security is worked out from the privacy flag together with the elements, not from the
        // flag alone.
        n.base.setSecurityFrom(r.boolean(o, QStringLiteral("privacy"), path, false), ies);
        n.hidden = r.boolean(o, QStringLiteral("hidden"), path, false);
        n.broadcast = r.boolean(o, QStringLiteral("broadcast"), path, true);
        n.rssi = r.series(o, QStringLiteral("rssi"), path, -70);
        n.noise = r.series(o, QStringLiteral("noise"), path, 0);
        sc->networks.push_back(std::move(n));
    }

    // The association.
    const QJsonValue assoc = root.value(QStringLiteral("associated"));
    // Read only when the networks parsed cleanly. The loop does not stop at a match, so among
    // networks with the same BSSID, compared without case, the last one is joined.
    if (assoc.isObject() && !r.failed()) {
        const QJsonObject o = assoc.toObject();
        const QString path = QStringLiteral("associated.");
        sc->link.bssid = r.bssid(o, path);
        const SimNetwork* joined = nullptr;
        for (const SimNetwork& n : sc->networks)
            if (!sc->link.bssid.isEmpty() && n.base.bssid().compare(sc->link.bssid, Qt::CaseInsensitive) == 0)
                joined = &n;
        // An explicit ssid wins; otherwise the joined network's name is used.
        if (auto ssid = r.string(o, QStringLiteral("ssid"), path))
            sc->link.ssidData = ssid->toUtf8();
        else if (joined)
            sc->link.ssidData = joined->base.ssidData();
        const CWChannel base = joined ? joined->base.wlanChannel() : CWChannel();
        // Without a channel key, the joined network's channel is used if it is non-zero. With
        // neither, channel stays nullopt, link.channel keeps its default, and nothing fails.
        const auto channel = r.integer(o, QStringLiteral("channel"), path, 1, 196,
                                       base.channelNumber() ? std::optional<int>(base.channelNumber()) : std::nullopt);
        if (channel) {
            // A radio may be joined on a band the survey leaves out (3: 6 GHz).
            const auto band = r.integer(o, QStringLiteral("band"), path, 1, 3,
                                        joined && !o.contains(QStringLiteral("channel"))
                                            ? base.channelBand()
                                            : CWChannel::bandForChannelNumber(*channel));
            // The width is the joined network's, or 20 MHz when no network is joined.
            const auto width = r.integer(o, QStringLiteral("width"), path, 0, 5,
                                         joined ? base.channelWidth() : int(kCWChannelWidth20MHz));
            sc->link.channel = CWChannel(*channel, band.value_or(0), width.value_or(0));
        }
        // Checked first because real would fail on an absent key.
        if (o.contains(QStringLiteral("transmitRate")))
            sc->link.transmitRate = r.real(o, QStringLiteral("transmitRate"), path, 0, kFastestRate,
                                           QStringLiteral("expected Mb/s from 0 to %1").arg(kFastestRate))
                                        .value_or(0);
        // The signal starts at the joined network's scan-0 value, or 0 when that is absent.
        // linkState later follows the series.
        if (joined)
            sc->link.rssi = joined->rssi.at(0).value_or(0);
    } else if (!assoc.isUndefined() && !assoc.isNull() && !r.failed()) {
        r.fail(QStringLiteral("associated"), QStringLiteral("expected an object or null"));
    }

    // Scripted scan outcomes.
    const QJsonValue script = root.value(QStringLiteral("scanScript"));
    if (!script.isUndefined() && !script.isArray())
        r.fail(QStringLiteral("scanScript"), QStringLiteral("expected a list"));
    const QJsonArray steps = script.toArray();
    for (qsizetype i = 0; i < steps.size() && !r.failed(); ++i) {
        const QString path = QStringLiteral("scanScript[%1].").arg(i);
        if (!steps[i].isObject()) {
            r.fail(path.chopped(1), QStringLiteral("expected an object"));
            break;
        }
        const QJsonObject o = steps[i].toObject();
        // "scan" is required, as a whole number from 0 to 1000000. A missing or bad number stops
        // the script here.
        const auto number = r.integer(o, QStringLiteral("scan"), path, 0, 1000000, std::nullopt);
        if (!number) {
            r.fail(path + QStringLiteral("scan"), QStringLiteral("missing"));
            break;
        }
        ScriptedScan s;
        s.empty = r.boolean(o, QStringLiteral("empty"), path, false);
        // Error codes run from -100000 to -1. When a step has both "error" and "empty", scan()
        // checks the error first, so the scan fails.
        if (const auto code = r.integer(o, QStringLiteral("error"), path, -100000, -1, std::nullopt)) {
            s.error.code = *code;
            s.error.localizedDescription = r.string(o, QStringLiteral("description"), path)
                                               .value_or(*code == kCWTimeoutErr
                                                             ? timeoutText()
                                                             : QStringLiteral("The scan failed (error %1).").arg(*code));
        } else if (!s.empty && !r.failed()) {
            r.fail(path.chopped(1), QStringLiteral("expected \"error\" or \"empty\""));
        }
        // The failure discards the scenario, so the overwrite on the next line has no effect.
        if (sc->script.count(*number))
            r.fail(path + QStringLiteral("scan"), QStringLiteral("scan %1 is scripted twice").arg(*number));
        sc->script[*number] = s;
    }

    if (r.failed())
        return setError(r.error());
    return std::make_shared<SimulatedRadio>(name, std::move(sc), std::move(clock));
}

// m_start is sampled here, so power-step times count from construction. With cachedResults, m_last
// is seeded with scan 0's broadcast view, giving results before any scan.
SimulatedRadio::SimulatedRadio(QString name, std::unique_ptr<Scenario> scenario, std::shared_ptr<Clock> clock)
    : m_name(std::move(name)), m_scenario(std::move(scenario)), m_clock(std::move(clock)),
      m_start(m_clock->monotonicSeconds())
{
    if (m_scenario->cachedResults)
        m_last = networksAt(0, std::nullopt);
}

SimulatedRadio::~SimulatedRadio() = default;

QString SimulatedRadio::interfaceName() const { return m_name; }

// A directed scan matches SSID bytes exactly and ignores broadcast. A hidden network with rssi
// [-50, null] is listed nameless at scan 0 of a broadcast, left out at scan 1, and listed by name
// on a directed scan 2.
QList<CWNetwork> SimulatedRadio::networksAt(int number, const std::optional<QByteArray>& ssid) const
{
    QList<CWNetwork> out;
    out.reserve(qsizetype(m_scenario->networks.size()));
    for (const SimNetwork& n : m_scenario->networks) {
        if (ssid ? n.base.ssidData() != *ssid : !n.broadcast)
            continue;
        const auto rssi = n.rssi.at(number);
        if (!rssi)
            continue;
        CWNetwork net = n.base;
        net.setRssiValue(*rssi);
        net.setNoiseMeasurement(n.noise.at(number).value_or(0));
        if (n.hidden && !ssid)
            net.setSsidData(QByteArray());
        out.push_back(std::move(net));
    }
    return out;
}

// Counts calls so cachedResultCalls can report them. The result is m_last as of the latest
// broadcast scan.
QList<CWNetwork> SimulatedRadio::cachedScanResults()
{
    std::lock_guard lock(m_mutex);
    ++m_cachedCalls;
    return m_last;
}

// powerOn is called before locking because it takes the same mutex, which std::mutex does not
// allow twice.
QList<CWNetwork> SimulatedRadio::scan(const std::optional<QByteArray>& ssid, CWError* error)
{
    const bool on = powerOn();
    std::lock_guard lock(m_mutex);
    // An aborted scan returns before being recorded, so it uses up no scan number.
    if (m_aborted) {
        if (error)
            *error = CWError::make(kCWUnknownErr, QStringLiteral("The scan was cancelled."));
        return {};
    }
    // A scan while the power is off is still recorded and uses up its number. A scan made after
    // one while off reads index 1 of each list.
    const int number = static_cast<int>(m_calls.size());
    m_calls.push_back({number, ssid});
    if (!on) {
        if (error)
            *error = CWError::make(kCWUnknownErr, QStringLiteral("The Wi-Fi radio is off."));
        return {};
    }
    // A scripted error leaves m_last as it was. A scripted empty broadcast scan clears it, while a
    // directed one does not.
    if (const auto it = m_scenario->script.find(number); it != m_scenario->script.end()) {
        if (it->second.error) {
            if (error)
                *error = it->second.error;
            return {};
        }
        if (!ssid)
            m_last.clear();
        return {};
    }
    // Only broadcast scans replace the cached results; directed ones never do.
    QList<CWNetwork> result = networksAt(number, ssid);
    if (!ssid)
        m_last = result;
    return result;
}

// Once setPower has been called, its value holds from then on, because no method here resets the
// override. Otherwise the radio is on before the first step. With steps at 0 on, 10 off and 20 on,
// it is off at 15 seconds.
bool SimulatedRadio::powerOn()
{
    std::lock_guard lock(m_mutex);
    if (m_powerOverride)
        return *m_powerOverride;
    const double t = m_clock->monotonicSeconds() - m_start;
    bool on = true;
    for (const PowerStep& s : m_scenario->power)
        if (s.at <= t)
            on = s.on;
    return on;
}

// Always succeeds, and the error argument is never written.
bool SimulatedRadio::setPower(bool on, CWError*)
{
    std::lock_guard lock(m_mutex);
    m_powerOverride = on;
    return true;
}

// With the power off, the link reads as empty.
CWLinkState SimulatedRadio::linkState()
{
    if (!powerOn())
        return {};
    std::lock_guard lock(m_mutex);
    CWLinkState link = m_scenario->link;
    // Follow the joined network's signal as the scans go.
    const int number = m_calls.empty() ? 0 : static_cast<int>(m_calls.size()) - 1;
    for (const SimNetwork& n : m_scenario->networks)
        if (!link.bssid.isEmpty() && n.base.bssid().compare(link.bssid, Qt::CaseInsensitive) == 0)
            link.rssi = n.rssi.at(number).value_or(link.rssi);
    return link;
}

// Scans fail until resumeScans is called, even while the power is on, because scan checks this
// flag first.
void SimulatedRadio::abortScans()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
}

void SimulatedRadio::resumeScans()
{
    std::lock_guard lock(m_mutex);
    m_aborted = false;
}

// Returns a copy, so callers can read it while scans go on.
std::vector<SimulatedRadio::ScanCall> SimulatedRadio::scanCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int SimulatedRadio::cachedResultCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_cachedCalls;
}

} // namespace sv::wlan
