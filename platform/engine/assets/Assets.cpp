/*
 * Keeps a list of asset sources and a queue of asynchronous requests as an extension of the
 * current host, so each call here needs one. LoadAsync asks the source at once and stores the
 * answer in the request; waiting only delays its delivery, which Tick does in the start phase by
 * counting frames down. LoadBuiltin uses the same lookup but returns the object directly and
 * ignores the answer's delay.
 */
#include "platform/engine/assets/Assets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"

namespace eng {

namespace {

struct AssetState : HostExtensionBase {
    std::vector<std::pair<AssetSourceId, std::shared_ptr<AssetSource>>> sources;
    std::vector<AssetRequest> pending;
    AssetSourceId nextId = 1;
    int unloads = 0;

    explicit AssetState(Host& host) {
        host.AddPhaseHook(Phase::Start, [this] { Tick(); });
    }

    AssetSource* Find(std::string_view bundle, std::string_view name) {
        for (auto& [id, s] : sources) {
            if (s->Knows(bundle, name)) {
                return s.get();
            }
        }
        return nullptr;
    }

    // Counts each waiting request down by one and delivers those that reach zero, in the order
    // they were queued. A delay of 3 goes 3, 2, 1, 0 and is delivered by the third Tick after the
    // call.
    void Tick() {
        if (pending.empty()) {
            return;
        }
        // Due requests leave `pending` before callbacks run, because a callback may call
        // LoadAsync, which appends to `pending` and would invalidate a loop over it. Such a
        // request is first counted down in the next Tick.
        std::vector<AssetRequest> due;
        for (auto& r : pending) {
            if (--r->framesLeft <= 0) {
                due.push_back(r);
            }
        }
        std::erase_if(pending, [](const AssetRequest& r) { return r->framesLeft <= 0; });
        for (auto& r : due) {
            r->isDone = true;
            if (r->done) {
                // Moved out so that whatever the callback captured is released after its one run,
                // even if the caller keeps the request.
                auto cb = std::move(r->done);
                try {
                    cb(*r);
                } catch (...) {
                    // Caught per request, so one throwing callback does not stop the rest from
                    // being delivered.
                    Host::Current().log().CurrentException();
                }
            }
        }
    }
};

AssetState& State() {
    return Host::Current().Extension<AssetState>();
}

std::string Describe(std::string_view bundle, std::string_view name) {
    return bundle.empty() ? std::string(name) : std::string(bundle) + ":" + std::string(name);
}

} // namespace

AssetSourceId Assets::RegisterSource(std::shared_ptr<AssetSource> source) {
    auto& s = State();
    // Counting starts at 1, which leaves 0 to mean "not registered" for holders such as a bundle's
    // `sourceId`.
    AssetSourceId id = s.nextId++;
    s.sources.emplace_back(id, std::move(source));
    return id;
}

void Assets::UnregisterSource(AssetSourceId id) {
    auto& s = State();
    std::erase_if(s.sources, [id](const auto& p) { return p.first == id; });
}

Object* Assets::LoadBuiltin(std::string_view path) {
    auto& s = State();
    AssetSource* src = s.Find("", path);
    if (src == nullptr) {
        Host::Current().log().Warning("builtin asset not found: " + std::string(path));
        return nullptr;
    }
    AssetAnswer a = src->Load("", path);
    if (a.status != ASSET_OK || a.asset == nullptr) {
        Host::Current().log().Warning("builtin asset load failed: " + std::string(path) + ", status " +
                                      std::to_string(a.status));
        return nullptr;
    }
    return a.asset;
}

AssetRequest Assets::LoadAsync(std::string_view bundle, std::string_view name,
                               std::function<void(const AssetRequestState&)> done) {
    auto& s = State();
    auto r = std::make_shared<AssetRequestState>();
    r->bundle = bundle;
    r->name = name;
    r->done = std::move(done);
    AssetSource* src = s.Find(bundle, name);
    if (src == nullptr) {
        r->status = ASSET_NOT_FOUND;
        // An unknown asset is queued like a found one, so the caller's callback still runs, on the
        // next Tick.
        r->framesLeft = 1;
        Host::Current().log().Warning("asset not found: " + Describe(bundle, name));
    } else {
        AssetAnswer a = src->Load(bundle, name);
        // Status and asset are made to agree: an OK answer with a null asset becomes
        // ASSET_LOAD_FAILED (-2), and the next line drops an asset that came with a failure.
        r->status = a.asset == nullptr && a.status == ASSET_OK ? ASSET_LOAD_FAILED : a.status;
        r->asset = r->status == ASSET_OK ? a.asset : nullptr;
        r->framesLeft = std::max(1, a.delayFrames);
        if (r->status != ASSET_OK) {
            Host::Current().log().Warning("asset load failed: " + Describe(bundle, name) + ", status " +
                                          std::to_string(r->status));
        }
    }
    s.pending.push_back(r);
    return r;
}

void Assets::UnloadUnusedAssets() { ++Host::Current().Extension<AssetState>().unloads; }
int Assets::unloadCount() { return Host::Current().Extension<AssetState>().unloads; }

std::size_t Assets::pendingCount() {
    return State().pending.size();
}

} // namespace eng
