/*
 * Owns the single host of the process and runs its life: construction, frames, quit and teardown.
 * Step runs one RunFrame, and Run repeats Step on a fast, real-time or unpaced schedule. RunFrame
 * updates the clocks first, then goes through the phases in a fixed order, calling behaviours from
 * run lists, resuming waits and running hooks, with queued destruction near the end. A quit asked
 * for during a frame takes effect when that frame is over.
 */
#include "platform/engine/host/Host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/text/Hex.h"

namespace eng {

namespace {
// Set early in the constructor and cleared last in the destructor, so code called during either
// can still use Host::Current.
Host* g_current = nullptr;

// Saturating: a frame time past the int64 range (a tiny fps) is the range's end, never an overflow.
std::int64_t SecondsToNs(double s)
{
    const double ns = s * 1e9;
    // NaN compares false with both limits below, so it needs its own test before the rounding.
    if (std::isnan(ns))
        return 0;
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (ns >= 9223372036854775808.0)
        return INT64_MAX;
    if (ns <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(std::llround(ns));
}

// Prefs gets this callback inside the Host constructor; CurrentImpl works there because g_current
// and impl_ are already set.
void PrefsWarn(std::string_view text) { CurrentImpl().log.Warning(text); }

// Device id: configured, else stored once under the persistent path.
std::string LoadOrMakeDeviceId(const std::string& persistentDir)
{
    const std::filesystem::path file = std::filesystem::path(persistentDir) / "device_id";
    {
        std::ifstream in(file);
        std::string id;
        // Only a line of exactly 32 lowercase hex digits is reused. A missing, short or damaged
        // file falls through to a new id, which overwrites it.
        if (in && std::getline(in, id) && id.size() == 32 &&
            id.find_first_not_of("0123456789abcdef") == std::string::npos)
            return id;
    }
    std::random_device rd;
    std::uint8_t bytes[16];
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rd());
    const std::string id = LowerHex(bytes);
    std::ofstream out(file, std::ios::trunc);
    out << id << "\n";
    return id;
}
} // namespace

HostImpl& CurrentImpl() { return Host::Current().impl(); }

HostImpl::HostImpl(Host& h, HostConfig c) : host(h), cfg(std::move(c)), mainThread(std::this_thread::get_id())
{
    // A configured clock wins over fastClock and is borrowed, not owned. The fastClock member then
    // stays null, so Run does not advance time itself.
    if (cfg.clock) {
        clock = cfg.clock;
    } else if (cfg.fastClock) {
        fastClock = std::make_unique<ManualClock>(SystemClock::Instance().UtcTicks(), 1'000'000'000);
        clock = fastClock.get();
    } else {
        clock = &SystemClock::Instance();
    }
    startMono = lastMono = clock->MonotonicNs();
    // The minimum of 1 ns keeps the fixed-step loop in RunFrame finite: with a step of 0,
    // fixedTimeNs would never move past timeNs.
    SetFixedStepNs(std::max<std::int64_t>(1, SecondsToNs(cfg.fixedStep)));
    maxDeltaNs = std::max<std::int64_t>(1, SecondsToNs(cfg.maximumDeltaTime));
    maxDeltaS = Seconds(maxDeltaNs);
    device = cfg.device;
    screenW = cfg.screenWidth;
    screenH = cfg.screenHeight;
    dpi = cfg.screenDpi;
    log.SetEcho(cfg.echoLog);
    if (cfg.logSubscriber)
        log.Subscribe(cfg.logSubscriber);

    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
    tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
}

Host::Host(HostConfig config)
{
    // Both checks come before g_current is touched, so a refused second host leaves the first one
    // in place.
    if (g_current)
        throw std::logic_error("eng::Host: a host already exists in this process");
    if (config.rootDir.empty())
        throw std::invalid_argument("eng::Host: rootDir is required");
    g_current = this;
    try {
        impl_ = std::make_unique<HostImpl>(*this, std::move(config));
        HostImpl& I = *impl_;
        namespace fs = std::filesystem;
        fs::path root = fs::absolute(fs::path(I.cfg.rootDir)).lexically_normal();
        I.rootPath = root.string();
        I.persistentPath = (root / "persistent").string();
        I.cachePath = (root / "cache").string();
        I.dataPath = (root / "data").string();
        I.packagePath = I.cfg.packageArchive.empty()
                            ? (root / "package.zip").string()
                            : fs::absolute(fs::path(I.cfg.packageArchive)).lexically_normal().string();
        I.streamingPath = "jar:file://" + I.packagePath + "!/assets";
        // The directories must exist before the device id is stored and the prefs are opened, as
        // both files sit under persistentPath.
        for (const std::string* d : {&I.persistentPath, &I.cachePath, &I.dataPath})
            fs::create_directories(*d);
        if (I.device.deviceUniqueIdentifier.empty())
            I.device.deviceUniqueIdentifier = LoadOrMakeDeviceId(I.persistentPath);

        // Scenes are held by unique_ptr, so these raw pointers stay valid when CreateScene makes
        // the vector grow.
        I.persistentScene = I.scenes.emplace_back(std::make_unique<Scene>("KeepAcrossSceneLoads", -1)).get();
        I.activeScene = I.scenes.emplace_back(std::make_unique<Scene>("Main", 0)).get();

        I.prefs = std::make_unique<Prefs>((fs::path(I.persistentPath) / "prefs.json").string());
        I.prefs->Load(&PrefsWarn);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the undoing happens here. Leaving
        // g_current set would make each later attempt to create a host fail.
        impl_.reset();
        g_current = nullptr;
        throw;
    }
}

Host::~Host()
{
    HostImpl& I = *impl_;
    if (!I.stopped)
        I.DestroyEverything();
    I.stopped = true;
    // Saved after the objects are destroyed, so values that their OnDestroy hooks wrote to the
    // prefs reach the file too.
    if (I.prefs)
        I.prefs->SaveToFile();
    // Extensions go newest first. Each is taken off the list before its destructor runs, so a
    // destructor that looks up or adds extensions does not find the dying one or disturb a loop
    // position.
    while (!I.extensions.empty()) {
        auto ext = std::move(I.extensions.back().second);
        I.extensions.pop_back();
        ext.reset();
    }
    // Objects made by extension teardown.
    I.DestroyEverything();
    I.FlushGraveyard();
    impl_.reset();
    g_current = nullptr;
}

Host& Host::Current()
{
    if (!g_current) {
        std::fputs("eng::Host::Current(): no host\n", stderr);
        std::abort();
    }
    return *g_current;
}

Host* Host::CurrentOrNull() { return g_current; }

bool Host::Step()
{
    HostImpl& I = *impl_;
    // The inFrame test refuses a nested Step made from a hook or behaviour, which would otherwise
    // run a frame inside a frame.
    if (I.stopped || I.paused || I.inFrame)
        return false;
    I.RunFrame();
    return true;
}

int Host::Run(int frames)
{
    HostImpl& I = *impl_;
    const double fps = I.cfg.fps > 0 ? I.cfg.fps : 60.0;
    int ran = 0;
    const auto start = std::chrono::steady_clock::now();
    // A count of 0 or less runs until the host stops. n also counts refused steps, so a paused
    // host still leaves the loop after `frames` turns, while the result counts only the frames
    // that ran.
    for (std::int64_t n = 0; (frames <= 0 || n < frames) && !I.stopped; ++n) {
        if (I.fastClock) {
            // Exact accumulation: frame n ends at round((n + 1) / fps) seconds.
            const std::int64_t before = SecondsToNs(static_cast<double>(I.fastFrames) / fps);
            // Rounding the end points instead of each length keeps errors from adding up: at 60
            // fps the first three frames last 16666667, 16666666 and 16666667 ns, exactly 50000000
            // together.
            const std::int64_t after = SecondsToNs(static_cast<double>(I.fastFrames + 1) / fps);
            ++I.fastFrames;
            I.fastClock->Advance(after - before);
        } else if (I.cfg.realtime) {
            const auto due = start + std::chrono::nanoseconds(SecondsToNs(static_cast<double>(n) / fps));
            // Due times are counted from the start of the run, not from the previous frame, so
            // after a slow frame the next sleeps shrink until the schedule is met again.
            std::this_thread::sleep_until(due);
        }
        if (Step())
            ++ran;
    }
    return ran;
}

void Host::SetPaused(bool paused)
{
    HostImpl& I = *impl_;
    if (I.paused == paused)
        return;
    I.paused = paused;
    if (!paused)
        I.lastMono = I.clock->MonotonicNs(); // the pause is not frame time
    // The flag is already changed here, so IsPaused gives the new state inside OnPause.
    I.pauseList.ForEach([&](Behaviour* b) {
        if (b->created_)
            I.Guard([&] { b->OnPause(paused); });
    });
}

bool Host::IsPaused() const { return impl_->paused; }

void Host::Quit()
{
    HostImpl& I = *impl_;
    if (I.stopped)
        return;
    I.quitRequested = true;
    if (!I.inFrame)
        I.DoQuit();
}

bool Host::IsQuitRequested() const { return impl_->quitRequested; }
bool Host::IsStopped() const { return impl_->stopped; }
bool Host::InFrame() const { return impl_->inFrame; }
Phase Host::CurrentPhase() const { return impl_->phase; }

PhaseHookId Host::AddPhaseHook(Phase phase, std::function<void()> fn)
{
    HostImpl& I = *impl_;
    const PhaseHookId id = I.nextHookId++;
    I.hooks[static_cast<int>(phase)].push_back({id, std::move(fn)});
    return id;
}

void Host::RemovePhaseHook(PhaseHookId id)
{
    HostImpl& I = *impl_;
    for (int p = 0; p < static_cast<int>(Phase::Count); ++p) {
        auto& v = I.hooks[p];
        for (auto& h : v)
            if (h.id == id) {
                // Erasing while RunHookList walks this list would shift entries under its index.
                // Instead id 0 marks the hook as removed, which also stops it from running later
                // in the same pass, and hookDirty asks for the sweep afterwards.
                if (I.hookIterating[p]) {
                    h.id = 0;
                    I.hookDirty[p] = true;
                } else {
                    std::erase_if(v, [&](const PhaseHook& x) { return x.id == id; });
                }
                return;
            }
    }
}

void HostImpl::RunHookList(Phase p)
{
    const int i = static_cast<int>(p);
    auto& v = hooks[i];
    ++hookIterating[i];
    // The count is taken once, so a hook added by another hook first runs in the next pass.
    const size_t n = v.size();
    for (size_t k = 0; k < n; ++k)
        if (v[k].id != 0)
            Guard([&] { v[k].fn(); }); // index access: adds may reallocate
    --hookIterating[i];
    // Passes over one list can nest, so only the outermost one, which brings the counter back to
    // zero, may sweep out the removed hooks.
    if (hookDirty[i] && !hookIterating[i]) {
        std::erase_if(v, [](const PhaseHook& x) { return x.id == 0; });
        hookDirty[i] = false;
    }
}

void HostImpl::RunFrame()
{
    inFrame = true;
    ++frameCount;

    // Clocks: the monotonic delta only; wall jumps never reach game time.
    phase = Phase::Clocks;
    const std::int64_t mono = clock->MonotonicNs();
    std::int64_t raw = mono - lastMono;
    lastMono = mono;
    // A clock that went backwards gives a frame of zero length, so game time never decreases
    // because of it.
    if (raw < 0)
        raw = 0;
    // A long stall is cut to the maximum: with a limit of 0.1 s, a 3 s stall counts as 0.1 s. At
    // time scale 1 this also bounds how many fixed steps the frame has to catch up.
    unscaledDeltaNs = std::min(raw, maxDeltaNs);
    // At time scale 1 the rounded product is the delta itself (it is far below 2^53): no library call.
    deltaNs = timeScale == 1.0f ? unscaledDeltaNs
                                : static_cast<std::int64_t>(std::llround(static_cast<double>(unscaledDeltaNs) * timeScale));
    unscaledTimeNs += unscaledDeltaNs;
    timeNs += deltaNs;
    // Steady frames repeat their deltas: a division only when one changed.
    if (deltaNs != deltaSFor) {
        deltaSFor = deltaNs;
        deltaS = Seconds(deltaNs);
    }
    if (unscaledDeltaNs != unscaledDeltaSFor) {
        unscaledDeltaSFor = unscaledDeltaNs;
        unscaledDeltaS = Seconds(unscaledDeltaNs);
    }
    timeS = Seconds(timeNs);
    unscaledTimeS = Seconds(unscaledTimeNs);
    RunHooks(Phase::Clocks);
    RunHooks(Phase::InputLatch);
    RunHooks(Phase::Audio);

    phase = Phase::Start;
    // A behaviour added during this phase starts next frame (the limit); a started one leaves the list.
    pendingStart.ForEach(nextBehaviourSeq, [&](Behaviour* b) {
        // The flags are set before Start is called, so a behaviour whose Start throws still counts
        // as started and can update in this same frame.
        b->started_ = true;
        b->updating_ = true; // active and enabled: the list holds no other
        SyncRunLists(b);
        if (b->hooks_ & HOOK_START) Guard([&] { b->Start(); });
    });
    RunHooks(Phase::Start);

    phase = Phase::FixedUpdate;
    // Runs as many whole steps as fit into game time and carries the rest over. With a 20 ms step,
    // 50 ms of game time gives steps at 20 and 40 ms; the next one waits until 60 ms is reached.
    while (fixedTimeNs + fixedStepNs <= timeNs && !stopped) {
        fixedTimeNs += fixedStepNs;
        fixedTimeS = Seconds(fixedTimeNs);
        inFixed = true;
        fixedList.ForEach(nextBehaviourSeq, [&](Behaviour* b) {
            if (b->updating_)
                Guard([&] { b->FixedUpdate(); });
        });
        if (!fixedWaits.items.empty())
            ResumeAll(fixedWaits);
        RunHooks(Phase::FixedUpdate);
        phase = Phase::FixedUpdate;
        inFixed = false;
        ++fixedSteps;
    }

    phase = Phase::Update;
    {
        // RunList::ForEach's loop; a run of entries sharing a batch function goes to it whole, and nothing
        // shifts under it meanwhile.
        auto& L = updateList;
        ++L.iterating;
        // The size is read again on each turn because updates may change the list. A null entry is
        // skipped, and CompactIfDirty runs only after the loop, so the cursor stays right.
        for (L.cursor = 0; L.cursor < L.items.size();) {
            Behaviour* b = L.items[L.cursor];
            if (!b) {
                ++L.cursor;
                continue;
            }
            if (const UpdateBatchFn fn = b->updateBatch_) {
                const UpdateRun run{&L.items, L.cursor, L.items.size()};
                std::size_t next = L.cursor + 1; // past this entry at least, even if the batch throws
                L.batching = true;
                // The batch function returns the index to go on from, and the maximum guarantees
                // progress. At cursor 4, a throw or a return of 4 goes on at 5, and a return of 9
                // goes on at 9.
                Guard([&] { next = std::max(next, fn(run)); });
                L.batching = false;
                L.cursor = next;
                continue;
            }
            if (b->updating_)
                Guard([&] { b->Update(); });
            ++L.cursor;
        }
        --L.iterating;
        L.CompactIfDirty();
    }
    RunHooks(Phase::Update);

    phase = Phase::Routines;
    // The wait lists are tested here and in the other phases, so a frame with nothing waiting
    // skips the call.
    if (!frameWaits.items.empty())
        ResumeFrameWaits();
    RunHooks(Phase::Routines);

    RunHooks(Phase::Animation);

    phase = Phase::LateUpdate;
    lateList.ForEach(nextBehaviourSeq, [&](Behaviour* b) {
        if (b->updating_)
            Guard([&] { b->LateUpdate(); });
    });
    RunHooks(Phase::LateUpdate);

    RunHooks(Phase::Render);

    phase = Phase::OnGUI;
    guiCalls.clear();
    guiList.ForEach(nextBehaviourSeq, [&](Behaviour* b) {
        if (b->updating_)
            Guard([&] { b->OnGUI(); });
    });
    RunHooks(Phase::OnGUI);

    phase = Phase::EndOfFrame;
    if (!endOfFrameWaits.items.empty())
        ResumeAll(endOfFrameWaits);
    RunHooks(Phase::EndOfFrame);

    phase = Phase::Destroy;
    // Most frames destroy nothing: the checks stay inline.
    if (!delayed.empty() || !destroyQueue.empty() || !graveyard.empty())
        ProcessDestroys();
    RunHooks(Phase::Destroy);

    RunHooks(Phase::SceneActivation);

    phase = Phase::Count;
    inFrame = false;
    // Quit only sets the flag during a frame, so the objects the lists above are walking are not
    // torn down under them.
    if (quitRequested)
        DoQuit();
}

void HostImpl::DoQuit()
{
    if (stopped)
        return;
    // The OnQuit calls are made before DestroyEverything starts, so a handler can still reach
    // other objects.
    quitList.ForEach([&](Behaviour* b) {
        if (b->created_)
            Guard([&] { b->OnQuit(); });
    });
    DestroyEverything();
    stopped = true;
}

void HostImpl::DestroyEverything()
{
    // Loops: OnDestroy hooks may create or destroy more.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        for (auto& s : scenes)
            for (Transform* t : s->roots_) {
                // This only queues the object; ProcessDestroys does the work below, after the walk
                // over roots_ has ended.
                QueueDestroy(t->sceneObject(), 0);
                any = true;
            }
        // The loop ends at the first round that finds no roots and an empty queue. The limit of 16
        // rounds stops it when hooks keep creating new objects.
        if (!any && destroyQueue.empty())
            break;
        ProcessDestroys();
    }
}

HostExtensionBase* Host::FindExtension(const void* key)
{
    // Keys are compared by address, and null tells the caller that the extension has not been
    // added yet.
    for (auto& [k, v] : impl_->extensions)
        if (k == key)
            return v.get();
    return nullptr;
}

void Host::AddExtension(const void* key, std::unique_ptr<HostExtensionBase> ext)
{
    // The list holds pointers, so a reference to an extension stays valid when others are added.
    impl_->extensions.emplace_back(key, std::move(ext));
}

const HostConfig& Host::config() const { return impl_->cfg; }
ClockSource& Host::clock() { return *impl_->clock; }
Log& Host::log() { return impl_->log; }
Prefs& Host::prefs() { return *impl_->prefs; }
Scene& Host::ActiveScene() { return *impl_->activeScene; }
Scene& Host::PersistentScene() { return *impl_->persistentScene; }

Scene& Host::CreateScene(std::string name, int buildIndex)
{
    return *impl_->scenes.emplace_back(std::make_unique<Scene>(std::move(name), buildIndex));
}

void Host::SetActiveScene(Scene& s)
{
    // The persistent scene cannot become the active one; such a request is ignored and the active
    // scene stays.
    if (&s != impl_->persistentScene)
        impl_->activeScene = &s;
}

Scene* Host::FindScene(const std::string& name)
{
    // With duplicate names the scene that comes first in the list wins. The persistent scene is
    // searched too.
    for (auto& s : impl_->scenes)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

std::vector<Scene*> Host::Scenes()
{
    // The caller gets its own list, so creating scenes while walking it is fine; the scenes
    // themselves still belong to the host.
    std::vector<Scene*> out;
    for (auto& s : impl_->scenes)
        out.push_back(s.get());
    return out;
}

std::int64_t Host::FrameCount() const { return impl_->frameCount; }
std::int64_t Host::GameTimeNs() const { return impl_->timeNs; }
std::int64_t Host::FixedStepCount() const { return impl_->fixedSteps; }

} // namespace eng
