#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class SVMainWindow;
class SVNetwork;
class SVSpeechReporter;
class SVSpeechSynthesizer;
namespace sv {
class Clock;
class UserDefaults;
}

// What speech needs of the window.
struct SVSpeechHost {
    std::function<std::shared_ptr<SVNetwork>()> selectedNetwork;
    std::function<int()> units;
};

// Speaking the selected network's signal: the View menu's command, the
// reports as the selection and its level change, and a voice that fails.
class SVSpeechController : public QObject {
    Q_OBJECT
public:
    SVSpeechController(SVMainWindow* window, sv::UserDefaults& defaults, std::shared_ptr<sv::Clock> clock,
                       SVSpeechHost host, QObject* parent = nullptr);
    ~SVSpeechController() override;

    // The command, at the end of the View menu.
    void buildItems(QMenu* view);
    void setSpeechSynthesizer(std::unique_ptr<SVSpeechSynthesizer> synthesizer);
    void speak(const std::shared_ptr<SVNetwork>& network);
    void onSpeak();
    void applicationDidBecomeActive();
    // Speaks the network selected now a moment later, once the window has settled.
    void scheduleSpeak();
    void selectionDidChange();

private:
    void speechIsUnavailable();

    QPointer<SVMainWindow> m_window;
    sv::UserDefaults& m_defaults;
    std::shared_ptr<sv::Clock> m_clock;
    SVSpeechHost m_host;
    QAction* m_speakAction = nullptr;
    std::shared_ptr<SVSpeechSynthesizer> m_synth;
    std::shared_ptr<SVSpeechReporter> m_reporter;
    bool m_toldUnavailable = false; // said once a run
    sv::NotificationCenter::Observation m_speakOnWatch;
};
