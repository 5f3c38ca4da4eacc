/*
 * Opens zip archives whose manifest.json lists named assets, and turns their entries into engine
 * objects on first load. Opening checks the whole manifest first and only then registers the
 * bundle with the current host, as an asset source and as a scene source. Asynchronous loads and
 * scene loads come back through those two sources into LoadAsset, which reads an entry once and
 * remembers the outcome. Both sources hold a plain pointer to the bundle, so Unload removes them
 * before it destroys objects or hands them to the host's kept lists.
 */
#include "platform/engine/assets/bundle/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

using Json = nlohmann::json;

// Per-host state shared by the host's bundles. The kept lists hold objects that outlive their
// bundle after Unload(false), until UnloadUnusedAssets destroys them.
struct BundleHostState : HostExtensionBase {
    std::vector<std::unique_ptr<Object>> keptOwned;
    std::vector<Weak<SceneObject>> keptTemplates;
    int open = 0;
    std::uint64_t nextKey = 1;
    std::function<void()> gcHook;
    int gcRuns = 0;
};

BundleHostState& HostState() {
    return Host::Current().Extension<BundleHostState>();
}

void LogError(const std::string& text) {
    if (Host* h = Host::CurrentOrNull()) h->log().Error(text);
}

struct ZipCloser {
    void operator()(zip_t* z) const {
        // zip_discard closes the archive without writing anything back, which is all a read-only
        // archive needs.
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Reads one entry whole, refusing more than `cap` bytes whatever the header says.
bool ReadEntry(zip_t* za, zip_uint64_t index, std::uint64_t cap, std::string& out, std::string& error) {
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (f == nullptr) {
        error = std::string("entry cannot be opened: ") + zip_strerror(za);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            // The message belongs to `f`, so it is copied before the entry is closed.
            error = std::string("entry cannot be read: ") + zip_file_strerror(f);
            zip_fclose(f);
            return false;
        }
        if (n == 0) break;
        // Checked before the chunk is appended, so `out` never grows past the cap. With a cap of
        // 100000, a chunk of 65536 fits, but 40000 more would make 105536 and is refused; exactly
        // 100000 passes.
        if (out.size() + static_cast<std::uint64_t>(n) > cap) {
            error = "entry over the size cap";
            zip_fclose(f);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    zip_fclose(f);
    return true;
}

} // namespace

// Accepts names of 1 to 255 bytes. Two dots in a row are refused anywhere, so "a..b" fails as well
// as "..", while "a.b" passes.
bool IsSafeAssetName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    if (name.find("..") != std::string_view::npos) return false;
    // Read as unsigned so that UTF-8 bytes of 0x80 and above pass; as a signed char they would be
    // negative and fall under the 0x20 test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

struct AssetBundle::Impl {
    struct Entry {
        std::string name;
        std::string kind;
        zip_uint64_t index = 0;
        // Set at the first attempt, successful or not. After a success, either `owned` or
        // `sceneObject` holds the result, depending on what the kind's reader returned.
        bool read = false;
        std::unique_ptr<Object> owned;
        Weak<SceneObject> sceneObject;
        Object* object = nullptr;
    };
    // Must stay declared before `zip`: members are destroyed in reverse order, and the open
    // archive reads straight from this buffer.
    std::string bytes; // the archive, for bundles opened from memory
    ZipPtr zip;
    std::vector<Entry> entries;
    std::string sourceKey;
    AssetSourceId sourceId = 0;
    std::uint32_t sceneSourceId = 0;
    std::vector<std::weak_ptr<AssetRequestState>> requests;

    // The pointer stays valid after opening, because `entries` is not changed in size from then
    // on.
    Entry* Find(std::string_view name) {
        for (auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

namespace {

// The source that lets eng::Assets serve asynchronous reads of one open bundle.
class BundleSource : public AssetSource {
public:
    // Holds a plain pointer because the asset layer keeps this source alive: a shared one would
    // keep the bundle from being destroyed until someone called Unload.
    BundleSource(AssetBundle* b, std::string key) : bundle_(b), key_(std::move(key)) {}
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == key_ && bundle_->Contains(name);
    }
    AssetAnswer Load(std::string_view, std::string_view name) override {
        AssetAnswer a;
        a.asset = bundle_->LoadAsset(name);
        a.status = a.asset ? ASSET_OK : ASSET_LOAD_FAILED;
        return a;
    }

private:
    AssetBundle* bundle_;
    std::string key_;
};

// Logs the refusal when there is a host and copies the same line to `error` if the caller gave
// one, so a caller without a host still learns the reason.
bool Refuse(const std::string& name, const std::string& why, std::string* error) {
    std::string line = "bundle refused: " + name + ": " + why;
    LogError(line);
    if (error) *error = line;
    return false;
}

} // namespace

AssetBundle::AssetBundle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Unload needs the host's tables, so once the host is gone the members simply free what they own.
AssetBundle::~AssetBundle() {
    if (!unloaded_ && Host::CurrentOrNull() != nullptr) Unload(true);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    // Messages use only the part after the last slash: "data/ui.zip" gives "ui.zip", and a path
    // without a slash is used whole.
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto impl = std::make_unique<Impl>();
    int code = 0;
    impl->zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!impl->zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        Refuse(name, std::string("not a readable archive: ") + zip_error_strerror(&ze), error);
        zip_error_fini(&ze);
        return nullptr;
    }
    // The archive is already open in `impl`, so the empty bytes are ignored and only the shared
    // manifest checks run.
    return LoadFromMemory({}, std::move(name), error, std::move(impl));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string name,
                                                         std::string* error) {
    return LoadFromMemory(std::move(bytes), std::move(name), error, nullptr);
}

// Both ways of opening meet here. Any refusal returns null with nothing registered yet, so
// dropping `impl` undoes everything.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string name,
                                                         std::string* error, std::unique_ptr<Impl> impl) {
    if (!impl) {
        impl = std::make_unique<Impl>();
        impl->bytes = std::move(bytes);
        zip_error_t ze;
        zip_error_init(&ze);
        // libzip does not copy the buffer, and the 0 tells it not to free it. The bytes therefore
        // have to be in the heap-allocated Impl first, where they keep their address when its
        // owner is moved.
        zip_source_t* src = zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &ze);
        if (src != nullptr) {
            impl->zip.reset(zip_open_from_source(src, ZIP_RDONLY, &ze));
            // A successful open takes over the source; after a failed one it is still ours to
            // free.
            if (!impl->zip) zip_source_free(src);
        }
        if (!impl->zip) {
            Refuse(name, std::string("not a readable archive: ") + zip_error_strerror(&ze), error);
            zip_error_fini(&ze);
            return nullptr;
        }
        zip_error_fini(&ze);
    }
    zip_t* za = impl->zip.get();
    zip_int64_t mi = zip_name_locate(za, "manifest.json", 0);
    if (mi < 0) return Refuse(name, "no manifest.json", error), nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    // The declared size is checked before anything is unpacked, and an entry that declares none is
    // refused as well. ReadEntry then applies the same cap to the bytes that really come out.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(mi), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > BUNDLE_MAX_MANIFEST_BYTES)
        return Refuse(name, "manifest over 1 MiB", error), nullptr;
    std::string text, why;
    if (!ReadEntry(za, static_cast<zip_uint64_t>(mi), BUNDLE_MAX_MANIFEST_BYTES, text, why))
        return Refuse(name, "manifest: " + why, error), nullptr;
    // With exceptions off, invalid JSON gives a discarded value, which is not an object and so is
    // refused by the next check.
    Json m = Json::parse(text, nullptr, false);
    if (!m.is_object()) return Refuse(name, "manifest is not a JSON object", error), nullptr;
    if (!m.contains("format") || m["format"] != "eng-bundle")
        return Refuse(name, "manifest format is not eng-bundle", error), nullptr;
    if (!m.contains("version") || m["version"] != 1)
        return Refuse(name, "unsupported manifest version", error), nullptr;
    if (!m.contains("assets") || !m["assets"].is_array())
        return Refuse(name, "manifest has no asset list", error), nullptr;
    const Json& list = m["assets"];
    if (list.size() > BUNDLE_MAX_ASSETS) return Refuse(name, "more than 4096 assets", error), nullptr;
    for (const auto& a : list) {
        // `contains` has to come before each lookup, because operator[] on a const JSON object is
        // undefined for a missing key.
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("kind") ||
            !a["kind"].is_string() || !a.contains("entry") || !a["entry"].is_string())
            return Refuse(name, "asset record needs name, kind and entry texts", error), nullptr;
        std::string an = a["name"].get<std::string>();
        if (!IsSafeAssetName(an)) return Refuse(name, "illegal asset name: " + an, error), nullptr;
        // Compared with the records kept so far; one skipped for its unknown kind does not reserve
        // its name.
        if (impl->Find(an) != nullptr) return Refuse(name, "duplicate asset name: " + an, error), nullptr;
        std::string entry = a["entry"].get<std::string>();
        zip_int64_t ei = zip_name_locate(za, entry.c_str(), 0);
        if (ei < 0 || entry.empty()) return Refuse(name, "missing entry for asset: " + an, error), nullptr;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(ei), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > BUNDLE_MAX_ENTRY_BYTES)
            return Refuse(name, "entry over 64 MiB: " + an, error), nullptr;
        std::string kind = a["kind"].get<std::string>();
        // Comes after the other checks, so a malformed record refuses the bundle even when its
        // kind is unknown, while a well-formed one only costs that asset.
        if (!HasAssetKind(kind)) {
            if (Host* h = Host::CurrentOrNull())
                h->log().Warning("bundle " + name + ": asset of unknown kind skipped: " + an + " (" + kind +
                                 ")");
            continue;
        }
        Impl::Entry e;
        e.name = std::move(an);
        e.kind = std::move(kind);
        // The index is kept so that the later read opens the very entry checked here, without
        // another lookup by name.
        e.index = static_cast<zip_uint64_t>(ei);
        impl->entries.push_back(std::move(e));
    }
    auto b = std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
    b->name_ = std::move(name);
    // Without a host the bundle still opens and LoadAsset works on it, but no source is registered
    // and both ids stay 0.
    if (Host::CurrentOrNull() != nullptr) {
        auto& hs = HostState();
        ++hs.open;
        // The counter gives each bundle its own key, so two bundles opened from files of the same
        // name do not answer each other's asynchronous loads.
        b->impl_->sourceKey = "\x01bundle#" + std::to_string(hs.nextKey++);
        b->impl_->sourceId =
            Assets::RegisterSource(std::make_shared<BundleSource>(b.get(), b->impl_->sourceKey));
        AssetBundle* raw = b.get();
        b->impl_->sceneSourceId = SceneManager::AddSceneSource([raw](std::string_view scene) -> SceneBuilder {
            // Tested first, so asking for a scene under the name of another kind of asset does not
            // read that entry. An unknown name has an empty kind and also ends here.
            if (raw->KindOf(scene) != "scene") return nullptr;
            auto* asset = raw->LoadAsset<SceneAsset>(scene);
            if (asset == nullptr) return nullptr;
            // The builder captures the description by value instead of `raw`, so running it later
            // does not touch the bundle.
            return [desc = asset->description()] {
                std::string error;
                if (!BuildSceneRoots(desc, error))
                    Host::Current().log().Error("scene build failed: " + error);
            };
        });
    }
    return b;
}

bool AssetBundle::Contains(std::string_view asset) const {
    return !unloaded_ && impl_->Find(asset) != nullptr;
}

// Names come in manifest order. Unload leaves the entry records in place, so this,
// GetAllScenePaths and KindOf still answer afterwards, unlike Contains.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->entries)
        out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->entries)
        if (e.kind == "scene") out.push_back(e.name);
    return out;
}

std::string AssetBundle::KindOf(std::string_view asset) const {
    const Impl::Entry* e = impl_->Find(asset);
    return e ? e->kind : std::string();
}

// Reads, decodes and caches one asset. Null covers an unloaded bundle, an unknown name and a
// failed read alike; only failures to read or decode are logged.
Object* AssetBundle::LoadAsset(std::string_view asset) {
    if (unloaded_) return nullptr;
    Impl::Entry* e = impl_->Find(asset);
    if (e == nullptr) return nullptr;
    if (e->read) {
        if (e->owned) return e->owned.get();
        // Null when the first attempt failed or the template has since been destroyed; the entry
        // is not read again in either case.
        return e->sceneObject.Get();
    }
    // Set before the work starts, so a broken entry is read and logged once and later calls just
    // return null.
    e->read = true;
    std::string payload, why;
    if (!ReadEntry(impl_->zip.get(), e->index, BUNDLE_MAX_ENTRY_BYTES, payload, why)) {
        LogError("bundle " + name_ + ": asset " + e->name + ": " + why);
        return nullptr;
    }
    const AssetKindReader* reader = FindAssetKind(e->kind);
    if (reader == nullptr) return nullptr;
    AssetKindResult r;
    try {
        r = (*reader)(e->name, payload);
    } catch (...) {
        // An exception from the reader becomes an ordinary error text and takes the same refusal
        // path as a reported one.
        r.error = DescribeCurrentException();
    }
    // A reader that reports no error but returns no object is refused too, since there would be
    // nothing to hand out.
    if (!r.error.empty() || (!r.owned && r.sceneObject == nullptr)) {
        LogError("bundle " + name_ + ": asset " + e->name + " refused: " + r.error);
        return nullptr;
    }
    // An owned object lives in the entry and takes the asset's name. A scene object is only
    // watched through a weak reference, because something else may destroy it.
    if (r.owned) {
        r.owned->SetName(e->name);
        e->owned = std::move(r.owned);
        return e->owned.get();
    }
    e->sceneObject = r.sceneObject;
    return r.sceneObject;
}

// Goes through the asset layer, which calls back into LoadAsset before this returns, so the read
// happens now and only the result waits. After Unload, a key that no bundle source uses makes the
// request end as not found.
AssetRequest AssetBundle::LoadAssetAsync(std::string_view asset,
                                         std::function<void(const AssetRequestState&)> done) {
    AssetRequest r =
        Assets::LoadAsync(unloaded_ ? std::string_view("\x01unloaded") : std::string_view(impl_->sourceKey),
                          asset, std::move(done));
    // Remembered weakly, so that Unload can correct requests still waiting without keeping
    // finished ones alive.
    impl_->requests.push_back(r);
    return r;
}

// With true, the bundle's objects are destroyed now; with false, they move to the host's kept
// lists and pointers to them stay valid until UnloadUnusedAssets. A second call does nothing, so
// the open count drops once per bundle.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloaded_) return;
    unloaded_ = true;
    Host* host = Host::CurrentOrNull();
    if (host == nullptr) return;
    auto& hs = HostState();
    --hs.open;
    // Both sources go first, so that no lookup can reach this bundle through them while its
    // objects are being torn down.
    Assets::UnregisterSource(impl_->sourceId);
    SceneManager::RemoveSceneSource(impl_->sceneSourceId);
    for (auto& e : impl_->entries) {
        if (unloadAllLoadedObjects) {
            if (SceneObject* so = e.sceneObject.Get()) DestroyImmediate(so);
            e.owned.reset();
        } else {
            if (e.owned) hs.keptOwned.push_back(std::move(e.owned));
            if (e.sceneObject.Get()) hs.keptTemplates.push_back(e.sceneObject);
        }
        e.sceneObject = nullptr;
    }
    // Reads still in flight must not hand out what was just destroyed.
    if (unloadAllLoadedObjects)
        for (auto& w : impl_->requests)
            if (auto r = w.lock(); r && !r->isDone) {
                // The request stays queued and its callback still runs on time. One with two
                // frames left is delivered two Ticks later, with a null asset and status -2.
                r->asset = nullptr;
                r->status = ASSET_LOAD_FAILED;
            }
    impl_->requests.clear();
    // LoadAsset tests `unloaded_` before it touches the archive, so closing it here is not noticed
    // by later calls.
    impl_->zip.reset();
}

// Destroys everything kept without checking whether it is still in use, so callers must have let
// go of those objects. It returns how many went: two owned objects and three templates, one of
// them already destroyed elsewhere, give 4.
int AssetBundle::UnloadUnusedAssets() {
    auto& hs = HostState();
    int n = static_cast<int>(hs.keptOwned.size());
    hs.keptOwned.clear();
    for (auto& w : hs.keptTemplates)
        if (SceneObject* so = w.Get()) {
            DestroyImmediate(so);
            ++n;
        }
    hs.keptTemplates.clear();
    return n;
}

// Counts only templates that still exist, so the number matches what UnloadUnusedAssets would
// return now.
int AssetBundle::keptObjectCount() {
    auto& hs = HostState();
    int n = static_cast<int>(hs.keptOwned.size());
    for (auto& w : hs.keptTemplates)
        n += w.Get() != nullptr;
    return n;
}

int AssetBundle::openBundleCount() {
    return HostState().open;
}

// Replaces the previous hook; an empty function turns it off.
void SetGarbageCollectHook(std::function<void()> hook) {
    HostState().gcHook = std::move(hook);
}

// The run is counted even without a hook, and before the hook is called, so a hook that reads the
// count sees its own run included.
void CollectGarbage() {
    auto& hs = HostState();
    ++hs.gcRuns;
    if (hs.gcHook) hs.gcHook();
}

int garbageCollectCount() {
    return HostState().gcRuns;
}

} // namespace eng
