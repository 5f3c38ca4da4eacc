/*
 * Answers image requests by name from two pools, one for bundle images and one for URL images, and
 * loads what is missing. GetImg answers inside the call, joins the waiting list of a load in
 * flight, or starts a load; the completion handlers store the texture first and then answer the
 * list. A bundle request goes from LoadImgInBundle through OnLoadBundle, which starts the single
 * loads, to OnLoadImg, which answers once the whole bundle is pooled or one image fails. Callbacks
 * may call back into the pool or destroy it, so waiting lists are detached before they run.
 */
#include "framework/ui/images/ImgPool.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/LoadListener.h"
#include "framework/ui/images/ImgSources.h"
#include "platform/engine/ui/Texture2D.h"

namespace orn {

namespace {
// Held weakly: once the override pool is destroyed this reads as null, and Find falls back to the
// game manager's service.
eng::Weak<ImgPool>& CurrentOverride() {
    static eng::Weak<ImgPool> w;
    return w;
}
} // namespace

ImgPool::~ImgPool() {
    Release();
}

ImgPool* ImgPool::Find() {
    if (ImgPool* p = CurrentOverride().Get()) return p;
    App* app = App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    return app->GetGameMgr()->GetService<ImgPool>();
}

void ImgPool::SetCurrent(ImgPool* pool) {
    CurrentOverride() = eng::Weak<ImgPool>(pool);
}

// Gives null for a null handle or an asset that is no texture. The result is an aliasing pointer
// with an empty owner: it points at the texture, but copies of it neither delete the texture nor
// keep it alive, so it is good only while a handle reference is held.
std::shared_ptr<eng::Texture2D> ImgPool::TextureOf(IAssetHandle* handle) {
    if (!handle) return nullptr;
    auto* tex = dynamic_cast<eng::Texture2D*>(handle->Asset());
    if (tex == nullptr) return nullptr;
    // The asset layer owns bundle textures; the handle's reference keeps them.
    return std::shared_ptr<eng::Texture2D>(std::shared_ptr<void>(), tex);
}

void ImgPool::StartAssetLoad(const std::string& name) {
    IAssetSource& assets = ImgSources::Assets();
    if (&assets == &NullAssetSource::Instance()) return; // it would never answer: nothing is loading
    // Marked before the request: if the source answers inside the call, OnLoadImg must find the
    // mark to erase. Set afterwards, it would stay behind and OnLoadBundle would skip this name.
    loading_.insert_or_assign(name, true);
    eng::Weak<ImgPool> self(this);
    assets.GetAssetAsync(name, [self](const std::string& n, IAssetHandle* h, int err) {
        if (ImgPool* p = self.Get()) p->OnLoadImg(n, h, err);
    });
}

// Three requests for one name before its answer arrives cost one load: the first creates the
// waiting list, the other two join it, and all three are answered in the order they asked.
void ImgPool::GetImg(const std::string& name, ImgCb cb) {
    if (!cb) {
        Logger::LogWarning("cb is missing to get img:" + name);
        return;
    }
    if (IsAbsoluteUri(name)) {
        if (auto* tex = wwwImgDic.try_get(name)) {
            const std::shared_ptr<eng::Texture2D> held = *tex; // the callback may release the pool
            SafeCall(cb, name, held, ERR_NO);
            return;
        }
        if (auto* list = wwwImgCbDic.try_get(name)) {
            list->push_back(std::move(cb));
            return;
        }
        // Listed before the fetch, because FetchUrl can answer inside the call (a refused URL, for
        // one) and OnLoadWWWImg then looks for this list.
        wwwImgCbDic[name].push_back(std::move(cb));
        eng::Weak<ImgPool> self(this);
        ImgSources::FetchUrl(name, [self](const std::string& url, const CacheAssetStatus& st) {
            if (ImgPool* p = self.Get()) p->OnLoadWWWImg(url, st);
        });
        return;
    }
    if (auto* h = imgDic.try_get(name)) {
        // Copied out of the entry, so the pointer passed on does not depend on the map while the
        // callback runs.
        const std::shared_ptr<eng::Texture2D> held = h->tex;
        SafeCall(cb, name, held, ERR_NO);
        return;
    }
    IImgResIndex* index = ImgSources::Index();
    if (!name.empty() && index != nullptr && index->HasAsset(name)) {
        std::string bundle = index->GetBundle(name);
        if (!index->HasBundle(bundle)) {
            SafeCall(cb, name, nullptr, ERR_BUNDLE_UNKNOWN);
            return;
        }
        if (auto* list = imgCbDic.try_get(name)) {
            list->push_back(std::move(cb));
            return;
        }
        imgCbDic[name].push_back(std::move(cb));
        // A whole-bundle load in flight requests this name itself once the bundle is in.
        if (bundleCbDic.contains(bundle)) return;
        StartAssetLoad(name);
        return;
    }
    // Reached by an empty name, by a name the index does not list, and when there is no index at
    // all.
    SafeCall(cb, name, nullptr, ERR_IMG_UNKNOWN);
}

void ImgPool::OnLoadImg(const std::string& name, IAssetHandle* handle, int err) {
    loading_.erase(name);
    int result = ERR_NO;
    std::shared_ptr<eng::Texture2D> tex;
    if (err != 0) {
        Logger::LogError("load img err:" + name + "," + ToText(err));
        result = ERR_IMG_LOAD_FAILED;
    } else if (!(tex = TextureOf(handle))) {
        Logger::LogError("load img empty:" + name);
        result = ERR_IMG_LOAD_FAILED;
    } else if (!imgDic.contains(name)) {
        // One reference for each pooled entry, given back in Release. A repeated load of a pooled
        // name skips this branch, so the count stays balanced.
        handle->AddRef();
        imgDic.emplace(name, Pooled{handle, tex});
    }
    if (auto* list = imgCbDic.try_get(name)) {
        // Moved out and erased before the calls: a callback that asks for the same name again then
        // works on a new list or the pooled entry, not on the vector being walked.
        std::vector<ImgCb> cbs = std::move(*list);
        imgCbDic.erase(name);
        eng::Weak<ImgPool> self(this);
        for (const ImgCb& cb : cbs) {
            SafeCall(cb, name, tex, result);
            // The callback may have destroyed the pool; past that point no member may be touched.
            if (self.Get() == nullptr) return;
        }
    }
    IImgResIndex* index = ImgSources::Index();
    if (index == nullptr) return;
    std::string bundle = index->GetBundle(name);
    auto* waiting = bundleCbDic.try_get(bundle);
    if (waiting == nullptr) return;
    // A success answers the bundle's waiters only when its last image is in: with three images
    // listed and two pooled, the loop returns at the missing one. A failure skips the check, so
    // the first failed image answers the waiters with its code, and later images find no list.
    if (result == ERR_NO) {
        if (const auto* names = index->GetAssetsInBundle(bundle)) {
            for (const std::string& n : *names) {
                if (!imgDic.contains(n)) return;
            }
        }
    }
    std::vector<BundleCb> cbs = std::move(*waiting);
    bundleCbDic.erase(bundle);
    eng::Weak<ImgPool> self(this);
    for (const BundleCb& cb : cbs) {
        SafeCall(cb, bundle, result);
        if (self.Get() == nullptr) return;
    }
}

void ImgPool::OnLoadWWWImg(const std::string& url, const CacheAssetStatus& status) {
    int result = ERR_NO;
    std::shared_ptr<eng::Texture2D> tex;
    if (status.status != CacheAssetStatus::ST_OK) {
        Logger::LogError("download img failed:" + url);
        // A URL already in the pool keeps its first texture; the new bytes are not decoded.
        result = ERR_IMG_DOWNLOAD_FAILED;
    } else if (auto* pooled = wwwImgDic.try_get(url)) {
        tex = *pooled;
    } else {
        auto decoded = std::make_shared<eng::Texture2D>(2, 2);
        if (status.result && decoded->LoadImage(*status.result)) {
            tex = decoded;
            wwwImgDic.emplace(url, tex);
        } else {
            // Failures are not pooled and the waiting list is erased below, so a later request for
            // this URL fetches again.
            Logger::LogError("download img not an image:" + url);
            result = ERR_NOT_IMG;
        }
    }
    if (auto* list = wwwImgCbDic.try_get(url)) {
        std::vector<ImgCb> cbs = std::move(*list);
        wwwImgCbDic.erase(url);
        eng::Weak<ImgPool> self(this);
        for (const ImgCb& cb : cbs) {
            SafeCall(cb, url, tex, result);
            if (self.Get() == nullptr) return;
        }
    }
}

void ImgPool::LoadImgInBundle(const std::string& bundle, BundleCb cb) {
    if (!cb) {
        Logger::LogError("bundle cb is null:" + bundle);
        return;
    }
    IImgResIndex* index = ImgSources::Index();
    if (index == nullptr || !index->HasBundle(bundle)) {
        Logger::LogError("unknown bundle to load:" + bundle);
        SafeCall(cb, bundle, ERR_BUNDLE_UNKNOWN);
        return;
    }
    const auto* names = index->GetAssetsInBundle(bundle);
    if (names == nullptr) {
        Logger::LogError("no imgs in bundle:" + bundle);
        SafeCall(cb, bundle, ERR_BUNDLE_EMPTY);
        return;
    }
    // A bundle with an empty image list leaves this true and is answered as loaded without any
    // request.
    bool all = true;
    for (const std::string& n : *names) {
        if (!imgDic.contains(n)) {
            all = false;
            break;
        }
    }
    if (all) {
        SafeCall(cb, bundle, ERR_NO);
        return;
    }
    // Only the caller that creates the entry starts the bundle load; the others just wait. The
    // entry also tells GetImg to hold back its own load for names in this bundle.
    auto [it, added] = bundleCbDic.try_emplace(bundle);
    it->second.push_back(std::move(cb));
    if (!added) return;
    eng::Weak<ImgPool> self(this);
    index->GetBundle(bundle, [self](const std::string& b, int err) {
        if (ImgPool* p = self.Get()) p->OnLoadBundle(b, err);
    });
}

// On success this answers nobody itself: it starts the single loads, and OnLoadImg answers when
// they are in. With images a, b and c and b already in flight, it starts a and c, and b's own load
// counts for the bundle.
void ImgPool::OnLoadBundle(const std::string& bundle, int err) {
    if (err != 0) {
        Logger::LogError("load bundle err:" + bundle + "," + ToText(err));
        if (auto* list = bundleCbDic.try_get(bundle)) {
            std::vector<BundleCb> cbs = std::move(*list);
            bundleCbDic.erase(bundle);
            eng::Weak<ImgPool> self(this);
            for (const BundleCb& cb : cbs) {
                SafeCall(cb, bundle, ERR_BUNDLE_LOAD_FAILED);
                if (self.Get() == nullptr) return;
            }
        }
        return;
    }
    IImgResIndex* index = ImgSources::Index();
    if (index == nullptr) return;
    const auto* names = index->GetAssetsInBundle(bundle);
    if (names == nullptr) return;
    // A copy, since a load may be answered inside the loop and its callbacks may disturb the
    // index's list.
    std::vector<std::string> list = *names;
    eng::Weak<ImgPool> self(this);
    for (const std::string& n : list) {
        // Waiting requests without a load of their own are loaded here too; only a load in flight is skipped.
        if (loading_.contains(n)) continue;
        StartAssetLoad(n);
        if (self.Get() == nullptr) return;
    }
}

// Runs from both OnDestroy and the destructor; the second run finds the map empty, so no handle is
// released twice. Callers waiting for bundle images or bundles are dropped without an answer.
void ImgPool::Release() {
    wwwImgDic.clear();
    for (auto& [name, p] : imgDic) {
        if (p.handle) p.handle->Release();
    }
    imgDic.clear();
    imgCbDic.clear();
    bundleCbDic.clear();
}

// A bundle image held twice prints as "2#name:bundle"; an entry without a handle shows 0 and its
// pool name. A URL image of 64 by 32 pixels ends in ":64x32".
std::string ImgPool::MemSnapshot() const {
    std::string out = "bundle imgs in pool: count:" + ToText(imgDic.size()) + "\n";
    IImgResIndex* index = ImgSources::Index();
    for (const auto& [name, p] : imgDic) {
        IAssetHandle* handle = p.handle;
        std::string bundle = index != nullptr ? index->GetBundle(name) : std::string();
        out += ToText(handle ? handle->RefCount() : 0) + "#" + (handle ? handle->Name() : name) + ":" +
               bundle + "\n";
    }
    out += "www imgs in pool: count:" + ToText(wwwImgDic.size()) + "\n";
    for (const auto& [url, tex] : wwwImgDic) {
        out += url + ":" + ToText(tex->width()) + "x" + ToText(tex->height()) + "\n";
    }
    return out;
}

} // namespace orn
