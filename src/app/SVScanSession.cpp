/*
 * Runs one scan loop at a time. start makes an engine in the Starting state; the first pass that
 * ends starts a timer whose ticks emit mergeDue; each merge folds the engine's results into the
 * host's list. Results leave through signals posted with a zero-delay timer, and a merged list is
 * dropped if stop or beginRun has moved the run identity on in the meantime. stop and
 * restartEngine end the old engine before a new one exists.
 */
#include "app/SVScanSession.h"

#include "app/SVAlert.h"
#include "model/SVActiveScanEngine.h"
#include "model/SVScanMerge.h"
#include "platform/Clock.h"
#include "platform/wlan/CWInterface.h"

#include <QTimer>

SVScanSession::SVScanSession(std::shared_ptr<sv::Clock> clock, int mergeIntervalMs, SVScanHost host,
                                   QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_mergeIntervalMs(mergeIntervalMs), m_host(std::move(host))
{
    connect(this, &SVScanSession::mergeDue, this, &SVScanSession::merge);
}

void SVScanSession::merge()
{
    SVActiveScanEngine* engine = m_engine.get();
    if (!engine)
        return;
    const bool powerOn = engine->powerOn();
    // When the radio is off and no sleep note was received, radioIsOff is posted, once for each
    // tick while the radio stays off.
    if (!powerOn && !m_didReceiveSleepNote)
        QTimer::singleShot(0, this, [this] { emit radioIsOff(); });
    // Sampling goes on while dialogs and sheets are open: none of today's
    // dialogs works on the list, so none needs it to stand still.
    if (!powerOn || !engine->hasResults())
        return;
    const SVScanResults results = engine->results();
    std::optional<SVNetworkList> merged;
    if (results)
        merged = mergeNetworks(*results, m_host.networks(), m_clock->now(), m_host.sensitivity(),
                               m_host.maxLastSeenElapsedSeconds());
    QTimer::singleShot(0, this, [this] { emit mergeDidRun(); });
    if (merged)
        QTimer::singleShot(0, this, [this, list = *merged, run = m_runIdentity] {
            if (isCurrentRun(run))
                emit didMerge(list);
        });
}

SVScanSession::~SVScanSession()
{
    endEngine();
}

void SVScanSession::start(const std::shared_ptr<CWInterface>& radio)
{
    // Never two scan loops: the engine held goes first.
    stop();
    if (!radio)
        return;
    m_engine = std::make_unique<SVActiveScanEngine>(radio, std::nullopt, m_clock);
    m_state = State::Starting;
}

void SVScanSession::runEngine()
{
    if (m_engine)
        m_engine->runEngine();
}

void SVScanSession::restartEngine(const std::shared_ptr<CWInterface>& radio)
{
    if (!isScanning() || !radio)
        return;
    endEngine();
    m_engine = std::make_unique<SVActiveScanEngine>(radio, std::nullopt, m_clock);
    m_engine->runEngine();
}

void SVScanSession::stop()
{
    // Moving the run identity on first invalidates any merges already posted.
    ++m_runIdentity;
    // Deleting the timer stops its ticks; it is null outside Scanning, and deleting a null pointer
    // does nothing.
    delete m_timer;
    m_timer = nullptr;
    endEngine();
    m_state = State::Stopped;
}

void SVScanSession::startMergingAfterFirstPass()
{
    // Only the first pass of a Starting loop creates the timer; later passes, and a pass that ends
    // after stop, return here.
    if (m_state != State::Starting)
        return;
    m_state = State::Scanning;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_mergeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SVScanSession::mergeDue);
    m_timer->start();
}

void SVScanSession::endEngine()
{
    if (!m_engine)
        return;
    m_engine->stopEngine();
    m_engine.reset(); // joins the engine's thread
}
