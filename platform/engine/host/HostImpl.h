#pragma once
// Internal state of the host; only the engine's own .cpp files include this.
#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "platform/engine/app/Device.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/debug/ImmediateGui.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/time/ManualClock.h"

namespace eng {

class Camera;
class SceneObject;

// Main-thread check on scene-object calls (debug builds).
#define ENG_MAIN_THREAD() assert(::eng::Host::Current().impl().mainThread == std::this_thread::get_id())

// A list iterated during a phase: adds wait for the next run (iteration stops at the size it began with);
// removals during iteration leave a null that is compacted after it.
template <class T>
struct PhaseList {
    std::vector<T*> items;
    int iterating = 0;
    bool dirty = false;

    void Add(T* p) { items.push_back(p); }
    void Remove(T* p)
    {
        for (auto& it : items)
            if (it == p) {
                if (iterating) {
                    it = nullptr;
                    dirty = true;
                } else {
                    std::erase(items, p);
                }
                return;
            }
    }
    template <class Pred>
    void RemoveIf(Pred pred)
    {
        if (iterating) {
            for (auto& it : items)
                if (it && pred(it)) {
                    it = nullptr;
                    dirty = true;
                }
        } else {
            std::erase_if(items, [&](T* p) { return !p || pred(p); });
        }
    }
    template <class F>
    void ForEach(F&& f)
    {
        ++iterating;
        const size_t n = items.size();
        for (size_t i = 0; i < n; ++i)
            if (T* p = items[i])
                f(p);
        --iterating;
        Compact();
    }
    void Compact()
    {
        if (dirty && !iterating) {
            std::erase(items, nullptr);
            dirty = false;
        }
    }
};

// A per-frame list of the behaviours that can run in its phase, in registration order (`seqs`, the
// behaviours' registration numbers, sorted). Inactive behaviours are not in it, so a frame never walks them.
// While it is iterated (by `cursor`), a removal leaves a null (its seq stays, so the order holds) and an
// insertion before the cursor moves it on: an entry joining behind the cursor still runs in this pass, as it
// would have in its old place. While a batch function steps a run of entries nothing may shift: an insertion
// that is not an append waits in `arrivals` until the iteration ends.
struct RunList {
    std::vector<Behaviour*> items;
    std::vector<std::uint64_t> seqs;
    std::vector<std::pair<std::uint64_t, Behaviour*>> arrivals;
    std::size_t cursor = 0;
    int iterating = 0;
    bool batching = false;
    bool dirty = false;

    void Insert(Behaviour* b, std::uint64_t seq);
    void Remove(Behaviour* b, std::uint64_t seq);
    void Compact();
    // Calls f on each entry registered before `seqLimit`, cursor-driven (see above).
    template <class F> void ForEach(std::uint64_t seqLimit, F&& f) {
        if (items.empty()) {
            return; // most phases' lists are empty: one branch
        }
        ++iterating;
        const std::size_t saved = cursor;
        for (cursor = 0; cursor < items.size(); ++cursor)
            if (Behaviour* p = items[cursor]; p && seqs[cursor] < seqLimit) f(p);
        cursor = saved;
        --iterating;
        CompactIfDirty();
    }
    // Most passes remove nothing: the check stays inline, the compaction out of line.
    void CompactIfDirty()
    {
        if (dirty)
            Compact();
    }
};

struct RoutineState {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Routine top;
    std::coroutine_handle<> current;
    WaitKind wait = WaitKind::None;
    std::int64_t deadlineNs = 0;
    std::int64_t waitFrame = 0;
    std::function<bool()> pred;
    std::uint64_t awaitedId = 0;
    int running = 0;
    bool stopRequested = false;
    bool queued = false; // sits in a wait list
    std::exception_ptr error;
};

struct PhaseHook {
    PhaseHookId id;
    std::function<void()> fn;
};

struct DelayedDestroy {
    Weak<Object> target;
    std::int64_t dueNs;
};

struct HostImpl {
    explicit HostImpl(Host& h, HostConfig c);

    Host& host;
    HostConfig cfg;
    std::thread::id mainThread;

    // clocks and time
    std::unique_ptr<ManualClock> fastClock;
    ClockSource* clock = nullptr;
    std::int64_t startMono = 0;
    std::int64_t lastMono = 0;
    std::int64_t frameDeltaFastNs = 0;
    std::int64_t fastFrames = 0;
    std::int64_t timeNs = 0;
    std::int64_t unscaledTimeNs = 0;
    std::int64_t fixedTimeNs = 0;
    std::int64_t deltaNs = 0;
    std::int64_t unscaledDeltaNs = 0;
    std::int64_t fixedStepNs = 20'000'000;
    std::int64_t maxDeltaNs = 333'333'333;
    std::int64_t frameCount = 0;
    std::int64_t fixedSteps = 0;
    float timeScale = 1.0f;
    bool inFixed = false;
    // The float seconds the time accessors return, converted once when the nanosecond values change
    // (a conversion per call is a long-latency chain every caller waits on).
    float deltaS = 0.0f;
    float unscaledDeltaS = 0.0f;
    float timeS = 0.0f;
    float unscaledTimeS = 0.0f;
    float fixedTimeS = 0.0f;
    float fixedStepS = 0.02f;
    float maxDeltaS = 1.0f / 3.0f;
    std::int64_t deltaSFor = 0, unscaledDeltaSFor = 0; // the nanoseconds deltaS and unscaledDeltaS were made from
    static float Seconds(std::int64_t ns) { return static_cast<float>(static_cast<double>(ns) / 1e9); }
    void SetFixedStepNs(std::int64_t ns)
    {
        fixedStepNs = ns;
        fixedStepS = Seconds(ns);
    }

    // run state
    Phase phase = Phase::Count;
    bool inFrame = false;
    bool paused = false;
    bool quitRequested = false;
    bool stopped = false;

    Log log;
    std::unique_ptr<Prefs> prefs;
    std::string rootPath, persistentPath, cachePath, dataPath, packagePath, streamingPath;
    DeviceFacts device;
    int screenW = 0, screenH = 0;
    float dpi = 160;
    Rect safeArea{};
    bool safeAreaSet = false;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool sleepNever = false;
    int targetFrameRate = -1;
    bool runInBackground = false;
    std::vector<std::string> openedUrls;
    RandomGenerator random;

    // phases
    std::vector<PhaseHook> hooks[static_cast<int>(Phase::Count)];
    int hookIterating[static_cast<int>(Phase::Count)] = {};
    bool hookDirty[static_cast<int>(Phase::Count)] = {};
    PhaseHookId nextHookId = 1;

    // The runnable behaviours of each phase (see RunList); pause and quit reach every registered one.
    RunList pendingStart, fixedList, updateList, lateList, guiList;
    PhaseList<Behaviour> pauseList, quitList;
    std::uint64_t nextBehaviourSeq = 1;

    // objects
    int nextInstanceId = 1;
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* activeScene = nullptr;
    Scene* persistentScene = nullptr;
    std::vector<Weak<Object>> destroyQueue;
    std::vector<Object*> graveyard; // dead (tokens killed) but not yet freed: freed in the destroy phase
    std::vector<DelayedDestroy> delayed;
    std::vector<Camera*> cameras;
    std::string layerNames[32];
    std::vector<std::string> tags;

    // routines
    std::uint64_t nextRoutineId = 1;
    std::vector<RoutineState*> routines;
    PhaseList<RoutineState> frameWaits, endOfFrameWaits, fixedWaits;

    // recorders
    std::vector<DebugLine> debugLines;
    int breaks = 0;
    std::vector<GuiCall> guiCalls;
    std::vector<std::string> guiClicks;
    std::vector<std::pair<std::string, std::string>> guiTexts;

    // extensions, in creation order
    std::vector<std::pair<const void*, std::unique_ptr<HostExtensionBase>>> extensions;

    // --- operations ---
    template <class F>
    void Guard(F&& f)
    {
        try {
            f();
        } catch (...) {
            log.CurrentException();
        }
    }
    // Most phases have no hooks: the empty check stays inline.
    void RunHooks(Phase p)
    {
        phase = p;
        if (!hooks[static_cast<int>(p)].empty())
            RunHookList(p);
    }
    void RunHookList(Phase p);
    void RunFrame();
    void DoQuit();
    void DestroyEverything();

    // behaviours
    void Register(Behaviour* b);
    void Unregister(Behaviour* b); // before freeing
    void RefreshBehaviour(Behaviour* b);
    void SyncRunLists(Behaviour* b); // joins or leaves the run lists after its state changed
    void SendCreate(Component* c);
    void SetHierarchyActive(SceneObject* so, bool parentActive);

    // destroy
    void QueueDestroy(Object* o, float delay);
    void ProcessDestroys();
    void DestroyNow(Object* o);
    void DestroyTree(SceneObject* so);
    void DestroyComponent(Component* c);
    void Bury(Object* o);
    void FlushGraveyard();

    // routines
    RoutineHandle StartRoutine(Behaviour* owner, Routine r);
    void StopRoutine(std::uint64_t id);
    void StopRoutinesOf(Behaviour* owner);
    void RunStep(RoutineState* s);
    void EndRoutine(RoutineState* s);
    void Enqueue(RoutineState* s);
    RoutineState* FindRoutine(std::uint64_t id);
    void ResumeFrameWaits();
    void ResumeAll(PhaseList<RoutineState>& list);
    bool IsReady(RoutineState* s);
};

HostImpl& CurrentImpl();

} // namespace eng
