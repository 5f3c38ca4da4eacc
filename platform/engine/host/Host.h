#pragma once
// The frame host: owns the scenes, clocks, routine scheduler, log sink, prefs, paths and device facts.
// Every static of the engine layer lives in the current host, so tests share nothing.
// - One host at a time per process (a second constructor throws std::logic_error); Host::Current() is it.
// - Main thread only (the thread that built it), except log(), which any thread may use.
// - Nothing leaves Step(): hooks, routine steps and phase callbacks run inside the host's catch; an escaping
//   exception becomes the exception line "<type>: <what()>" and the frame goes on.
// - Frame: clocks -> input latch -> audio -> pending Start -> FixedUpdate x k -> Update -> routines ->
//   animation -> LateUpdate -> render -> OnGUI -> end-of-frame waits -> destroys -> scene activation.
// - SetPaused(b) sends OnPause(b) at once; no frame runs while paused (game time and waits stand still).
// - Quit() ends the run after the current frame (at once outside a frame): OnQuit to every behaviour,
//   every object destroyed, host stopped; Step() then does nothing.
// - Teardown destroys every object (OnDisable/OnDestroy), saves prefs, then drops extensions in reverse
//   creation order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "platform/engine/app/Device.h"
#include "platform/engine/host/Phases.h"

namespace eng {

class ClockSource;
class Log;
struct LogLine;
class Prefs;
class Scene;
struct HostImpl;

struct HostConfig {
    std::string rootDir;             // every path lies under it; created at start (required)
    std::string packageArchive;      // the installed package archive; empty keeps <root>/package.zip
    double fps = 60.0;               // target frame rate of Run() and of the fast clock
    double fixedStep = 0.02;         // seconds
    double maximumDeltaTime = 1.0 / 3.0;
    int screenWidth = 1920;
    int screenHeight = 1080;
    float screenDpi = 160.0f;
    DeviceFacts device;
    ClockSource* clock = nullptr;    // not owned; must outlive the host. Null: system clock or fast clock
    bool fastClock = false;          // with no clock: Run() steps an internal manual clock 1/fps per frame
    bool realtime = false;           // Run() paces frames on the monotonic clock (sleeps between frames)
    bool echoLog = false;            // copy warning, error, assert and exception lines to stderr
    std::function<void(const LogLine&)> logSubscriber; // subscribed before start-up logs anything
    std::string productName = "skarn";
    std::string version = "0.1.0";
    std::string identifier = "skarn.client";
};

// Base of per-host module state (Host::Extension<T>).
struct HostExtensionBase {
    virtual ~HostExtensionBase() = default;
};

class Host {
public:
    explicit Host(HostConfig config);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& Current(); // aborts when no host exists
    static Host* CurrentOrNull();

    // Runs one frame unless paused or stopped; true when a frame ran.
    bool Step();
    // Drives up to `frames` frames (0: until quit), advancing the fast clock or pacing in real time as
    // configured. Returns the frames run.
    int Run(int frames);

    void SetPaused(bool paused);
    bool IsPaused() const;
    void Quit();
    bool IsQuitRequested() const;
    bool IsStopped() const;
    bool InFrame() const;
    Phase CurrentPhase() const; // Phase::Count outside a frame

    // Adds a callback to a phase; runs from the phase's next run on, in registration order.
    PhaseHookId AddPhaseHook(Phase phase, std::function<void()> fn);
    void RemovePhaseHook(PhaseHookId id);

    // Per-host state of a module, made on first use from T() or T(Host&).
    template <class T>
    T& Extension()
    {
        static_assert(std::is_base_of_v<HostExtensionBase, T>, "extensions derive from HostExtensionBase");
        if (auto* p = FindExtension(ExtensionKey<T>()))
            return *static_cast<T*>(p);
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Host&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T& ref = *made;
        AddExtension(ExtensionKey<T>(), std::move(made));
        return ref;
    }
    template <class T>
    T* FindExtension()
    {
        return static_cast<T*>(FindExtension(ExtensionKey<T>()));
    }

    const HostConfig& config() const;
    ClockSource& clock();
    Log& log();
    Prefs& prefs();

    Scene& ActiveScene();
    Scene& PersistentScene(); // objects kept across scene loads
    Scene& CreateScene(std::string name, int buildIndex = -1);
    void SetActiveScene(Scene& s);
    Scene* FindScene(const std::string& name);
    std::vector<Scene*> Scenes(); // creation order, the persistent scene first

    std::int64_t FrameCount() const;
    std::int64_t GameTimeNs() const;
    std::int64_t FixedStepCount() const;

    HostImpl& impl() { return *impl_; }

private:
    template <class T>
    static const void* ExtensionKey()
    {
        static const char key = 0;
        return &key;
    }
    HostExtensionBase* FindExtension(const void* key);
    void AddExtension(const void* key, std::unique_ptr<HostExtensionBase> ext);

    std::unique_ptr<HostImpl> impl_;
};

} // namespace eng
