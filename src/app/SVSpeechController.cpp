/*
 * Drives the spoken signal report. buildItems adds a checkable command to the View menu whose mark
 * follows the SpeakOn default. speak gathers settings from the defaults, the application's state
 * and the host, and hands them to an SVSpeechReporter built over the current synthesizer. A
 * synthesizer must be in place before anything is spoken: buildItems supplies the system one
 * unless setSpeechSynthesizer was called first, and until then every call that needs the reporter
 * returns without effect. When the reporter reports failure, the command is switched off and the
 * user is warned once.
 */
#include "app/SVSpeechController.h"
#include "model/SVDefaultsKeys.h"

#include "app/SVAlert.h"
#include "app/SVMainWindow.h"
#include "app/SVSpeech.h"
#include "model/SVNetwork.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

SVSpeechController::SVSpeechController(SVMainWindow* window, sv::UserDefaults& defaults,
                                       std::shared_ptr<sv::Clock> clock, SVSpeechHost host, QObject* parent)
    : QObject(parent), m_window(window), m_defaults(defaults), m_clock(std::move(clock)), m_host(std::move(host))
{
}

SVSpeechController::~SVSpeechController() = default;

void SVSpeechController::buildItems(QMenu* view)
{
    // Keeps a synthesizer set earlier through setSpeechSynthesizer instead of replacing it with
    // the system one.
    if (!m_synth)
        setSpeechSynthesizer(newSystemSpeechSynthesizer());

    view->addSeparator();
    m_speakAction = view->addAction(tr("Speak Signal Strength"));
    m_speakAction->setCheckable(true);
    m_speakAction->setChecked(m_defaults.boolForKey(SVDefaultsKey::SpeakOn));
    connect(m_speakAction, &QAction::triggered, this, [this] { onSpeak(); });
    // The mark follows "SpeakOn" whoever writes it.
    m_speakOnWatch = sv::NotificationCenter::defaultCenter().addObserver(
        sv::UserDefaults::DidChangeNotification,
        [this](const sv::Notification&) {
            if (m_speakAction)
                m_speakAction->setChecked(m_defaults.boolForKey(SVDefaultsKey::SpeakOn));
        },
        sv::NotificationCenter::Delivery::MainThread, this);

    // Coming back to the foreground is what lets a foreground-only report catch up; see
    // applicationDidBecomeActive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

void SVSpeechController::setSpeechSynthesizer(std::unique_ptr<SVSpeechSynthesizer> synthesizer)
{
    // The reporter is built on a reference to the synthesizer, so the old reporter is released
    // before the synthesizer it refers to is swapped out.
    m_reporter.reset();
    m_synth = std::move(synthesizer);
    m_reporter = std::make_shared<SVSpeechReporter>(*m_synth);
}

void SVSpeechController::speak(const std::shared_ptr<SVNetwork>& network)
{
    if (!m_reporter)
        return;
    SVSpeechReporter::Settings s;
    // Counts as frontmost when the application is active or, failing that, when the main window
    // still exists and is the active one.
    s.hasKeyWindow = QGuiApplication::applicationState() == Qt::ApplicationActive
        || (m_window && m_window->isActiveWindow());
    s.speakOn = m_defaults.boolForKey(SVDefaultsKey::SpeakOn);
    s.speakWhenOnBackground = m_defaults.boolForKey(SVDefaultsKey::SpeakWhenOnBackground);
    s.intervalSeconds = m_defaults.doubleForKey(SVDefaultsKey::SpeakIntervalInSeconds);
    s.units = m_host.units();
    // A false return means no voice could speak, and speaking is then switched off instead of
    // being tried again on every update.
    if (!m_reporter->speak(network, m_host.selectedNetwork(), s, m_clock->now()))
        speechIsUnavailable();
}

// Nothing can speak: the command is unticked rather than left on in silence.
void SVSpeechController::speechIsUnavailable()
{
    m_defaults.setBool(false, SVDefaultsKey::SpeakOn);
    if (m_speakAction)
        m_speakAction->setChecked(false);
    // m_window is a QPointer, so a closed window reads as null and the alert is skipped; the flag
    // limits the alert to one per controller.
    if (m_toldUnavailable || !m_window)
        return;
    m_toldUnavailable = true;
    auto* alert = new SVAlert(m_window);
    alert->setAlertStyle(SVAlert::Style::Warning);
    alert->setMessageText(tr("Signal strength cannot be spoken."));
    alert->setInformativeText(tr("No voice of this computer's speech service could speak, so Speak Signal "
                                 "Strength has been turned off."));
    alert->beginSheetModalForWindow(m_window, [](int) {});
}

void SVSpeechController::onSpeak()
{
    // QAction flips its check before emitting triggered, so the mark already holds the new state;
    // without an action the stored default is flipped instead.
    const bool on = m_speakAction ? m_speakAction->isChecked() : !m_defaults.boolForKey(SVDefaultsKey::SpeakOn);
    m_defaults.setBool(on, SVDefaultsKey::SpeakOn);
    if (!on) {
        if (m_reporter)
            m_reporter->stopSpeaking();
        return;
    }
    speak(m_host.selectedNetwork());
}

void SVSpeechController::applicationDidBecomeActive()
{
    // With background speaking on, nothing was held back while inactive, so there is nothing to
    // catch up.
    if (!m_reporter || m_defaults.boolForKey(SVDefaultsKey::SpeakWhenOnBackground))
        return;
    m_reporter->announceAnew();
    speak(m_host.selectedNetwork());
}

void SVSpeechController::scheduleSpeak()
{
    // The network is captured when this is called and spoken 300 ms later, so a selection change
    // in between does not change what is said.
    QTimer::singleShot(300, this, [this, network = m_host.selectedNetwork()] { speak(network); });
}

void SVSpeechController::selectionDidChange()
{
    if (m_reporter)
        m_reporter->selectionDidChange();
}
