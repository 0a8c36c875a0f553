/*
 * Gives the program one Wi-Fi interface over a backend: a kernel radio found by name or, for names
 * starting with "sim", a simulated radio loaded from a scenario file. The link getters and the
 * event monitor share one cached reading through a shared LinkReading. Getters take the cached
 * state when there is one, each poll refreshes it, and a power change drops it so the next getter
 * reads the radio again. The monitor is a timer-driven object that compares each poll with what it
 * last saw and posts power, BSSID and link-quality notifications on the default center.
 * startMonitoringEvents replaces any running monitor, and the destructor stops it.
 */
#include "platform/wlan/CWInterface.h"

#include "platform/Clock.h"
#include "platform/DataAdditions.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/wlan/Nl80211Backend.h"
#include "platform/wlan/SimulatedRadio.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <mutex>

// The latest link reading of one interface, shared by its getters and its
// event watch; read and written from the main thread and the engine's.
struct CWInterface::LinkReading {
    std::mutex mutex;
    std::optional<CWLinkState> state;

    // Reads the backend before taking the lock, so a slow radio query never holds the mutex; the
    // stored state is whichever reading was written last.
    CWLinkState refresh(CWWlanBackend& backend)
    {
        CWLinkState link = backend.linkState();
        std::lock_guard lock(mutex);
        state = link;
        return link;
    }
    // Only a missing state triggers a backend read. The inner scope releases the lock before
    // refresh takes it again, since std::mutex is not recursive.
    CWLinkState get(CWWlanBackend& backend)
    {
        {
            std::lock_guard lock(mutex);
            if (state)
                return *state;
        }
        return refresh(backend);
    }
    void drop()
    {
        std::lock_guard lock(mutex);
        state.reset();
    }
};

namespace {

// Guards the scenario path, which any thread may set or read.
std::mutex g_scenarioMutex;
QString g_scenarioPath;

// Polls the radio and posts a notification for each change it sees.
class Monitor : public QObject {
public:
    Monitor(std::shared_ptr<CWWlanBackend> backend, std::shared_ptr<CWInterface::LinkReading> reading, int intervalMs)
        : m_backend(std::move(backend)), m_reading(std::move(reading))
    {
        // The first poll compares against these starting values, so a state already present at
        // start posts no notification.
        m_power = m_backend->powerOn();
        const CWLinkState link = m_reading->refresh(*m_backend);
        m_bssid = link.bssid;
        m_rssi = link.rssi;
        m_rate = link.transmitRate;
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(intervalMs);
    }

private:
    void poll()
    {
        auto& center = sv::NotificationCenter::defaultCenter();
        const QVariantMap info{{QStringLiteral("interfaceName"), m_backend->interfaceName()}};
        const bool power = m_backend->powerOn();
        if (power != m_power) {
            m_power = power;
            center.post(CWInterface::PowerDidChangeNotification, info);
        }
        const CWLinkState link = m_reading->refresh(*m_backend);
        // BSSIDs compare without regard to case, so the same address in other letter case is no
        // change.
        if (link.bssid.compare(m_bssid, Qt::CaseInsensitive) != 0) {
            m_bssid = link.bssid;
            center.post(CWInterface::BSSIDDidChangeNotification, info);
        }
        // A change in either RSSI or rate posts one notification carrying both new values.
        if (link.rssi != m_rssi || link.transmitRate != m_rate) {
            m_rssi = link.rssi;
            m_rate = link.transmitRate;
            QVariantMap quality = info;
            quality.insert(QStringLiteral("rssi"), link.rssi);
            quality.insert(QStringLiteral("transmitRate"), link.transmitRate);
            center.post(CWInterface::LinkQualityDidChangeNotification, quality);
        }
    }

    std::shared_ptr<CWWlanBackend> m_backend;
    std::shared_ptr<CWInterface::LinkReading> m_reading;
    QTimer m_timer;
    bool m_power = false;
    QString m_bssid;
    int m_rssi = 0;
    double m_rate = 0;
};

} // namespace

CWInterface::CWInterface(std::shared_ptr<CWWlanBackend> backend)
    : m_backend(std::move(backend)), m_link(std::make_shared<LinkReading>())
{
}

CWInterface::~CWInterface() { stopMonitoringEvents(); }

QStringList CWInterface::interfaceNames() { return sv::wlan::Nl80211Backend::interfaceNames(); }

QString CWInterface::defaultInterfaceName(const QList<Candidate>& candidates)
{
    // Ranks up and associated as 0, up only as 1, down as 2. Only a strictly lower rank replaces
    // best, so ties keep the earlier candidate. Example: [a down, b up, c up and joined] gives c;
    // [a up, b up] gives a; an empty list gives an empty name.
    auto rank = [](const Candidate& c) { return c.up ? (c.associated ? 0 : 1) : 2; };
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates)
        if (!best || rank(c) < rank(*best))
            best = &c;
    return best ? best->name : QString();
}

std::shared_ptr<CWInterface> CWInterface::interface()
{
    // The first name the kernel lists may well be a radio nobody uses while
    // another one is up and joined.
    QList<Candidate> candidates;
    // Keeps every probed backend so the chosen one is reused, not opened a second time.
    std::map<QString, std::shared_ptr<sv::wlan::Nl80211Backend>> backends;
    for (const QString& name : interfaceNames()) {
        auto backend = std::make_shared<sv::wlan::Nl80211Backend>(name);
        Candidate c{name, backend->powerOn(), false};
        // A candidate counts as associated only when it is up and its link reports a BSSID.
        c.associated = c.up && !backend->linkState().bssid.isEmpty();
        candidates << c;
        backends[name] = std::move(backend);
    }
    const QString name = defaultInterfaceName(candidates);
    if (name.isEmpty()) {
        qCInfo(lcSkyvane) << "No Wi-Fi interface found.";
        return nullptr;
    }
    return std::make_shared<CWInterface>(backends[name]);
}

bool CWInterface::isSimulatedName(const QString& name) { return name.startsWith(QLatin1String("sim")); }

void CWInterface::setScenarioPath(const QString& path)
{
    std::lock_guard lock(g_scenarioMutex);
    g_scenarioPath = path;
}

QString CWInterface::scenarioPath()
{
    std::lock_guard lock(g_scenarioMutex);
    return g_scenarioPath;
}

QString CWInterface::defaultScenarioPath() { return sv::resourcePath(QStringLiteral("scenarios/office.json")); }

std::shared_ptr<CWInterface> CWInterface::interfaceWithName(const QString& name, QString* error)
{
    if (isSimulatedName(name)) {
        // An unset scenario path falls back to the installed default; an empty result means
        // neither is available.
        QString path = scenarioPath();
        if (path.isEmpty())
            path = defaultScenarioPath();
        if (path.isEmpty()) {
            if (error)
                *error = QStringLiteral("The default scenario scenarios/office.json is not installed.");
            return nullptr;
        }
        auto radio = sv::wlan::SimulatedRadio::fromFile(name, path, sv::Clock::system(), error);
        return radio ? std::make_shared<CWInterface>(std::move(radio)) : nullptr;
    }
    // A name the kernel does not list gives null and an error message, not a backend for an
    // interface that is not there.
    if (!interfaceNames().contains(name)) {
        if (error)
            *error = QStringLiteral("No Wi-Fi interface named %1.").arg(name);
        return nullptr;
    }
    return std::make_shared<CWInterface>(std::make_shared<sv::wlan::Nl80211Backend>(name));
}

QString CWInterface::interfaceName() const { return m_backend->interfaceName(); }
QList<CWNetwork> CWInterface::cachedScanResults() const { return m_backend->cachedScanResults(); }

QList<CWNetwork> CWInterface::scanForNetworksWithSSID(const std::optional<QByteArray>& ssid, CWError* error) const
{
    // The backend writes into a local error, so it never gets the caller's possibly null pointer;
    // the error is copied out only when asked for.
    CWError e;
    QList<CWNetwork> found = m_backend->scan(ssid, &e);
    if (error)
        *error = e;
    return found;
}

bool CWInterface::powerOn() const { return m_backend->powerOn(); }

bool CWInterface::setPower(bool on, CWError* error)
{
    CWError e;
    const bool ok = m_backend->setPower(on, &e);
    // Drops the cached reading after any power attempt, whether it succeeded or not, so the next
    // getter reads the radio again.
    m_link->drop();
    if (error)
        *error = e;
    return ok;
}

CWLinkState CWInterface::linkState() const { return m_link->get(*m_backend); }
CWLinkState CWInterface::refreshLinkState() const { return m_link->refresh(*m_backend); }

// bssid, ssidData, wlanChannel and transmitRate all go through linkState, so they may return the
// cached reading rather than a fresh one.
QString CWInterface::bssid() const { return linkState().bssid; }

QString CWInterface::ssid() const
{
    // Legible as the records name the network, so the joined one is found.
    const QString text = sv::ssidText(ssidData());
    // Turns an empty text into a null QString.
    return text.isEmpty() ? QString() : text;
}

QByteArray CWInterface::ssidData() const { return linkState().ssidData; }
std::optional<CWChannel> CWInterface::wlanChannel() const { return linkState().channel; }
double CWInterface::transmitRate() const { return linkState().transmitRate; }
void CWInterface::abortScans() const { m_backend->abortScans(); }
void CWInterface::resumeScans() const { m_backend->resumeScans(); }

void CWInterface::startMonitoringEvents(int intervalMs)
{
    // Stopping first keeps a single monitor polling at a time.
    stopMonitoringEvents();
    m_monitor = new Monitor(m_backend, m_link, intervalMs);
}

void CWInterface::stopMonitoringEvents()
{
    // deleteLater defers the deletion to the event loop, so a poll under way finishes first; the
    // pointer is cleared at once.
    if (m_monitor)
        m_monitor->deleteLater();
    m_monitor = nullptr;
}
