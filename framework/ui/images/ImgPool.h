#pragma once
// Textures by name for interface code: bundle images held through one reference on their asset handle, and
// URL images decoded into textures the pool owns. Requests for a loading name wait on its one load; pooled
// names are answered inside GetImg. Nothing is evicted before Release.
// - A game-manager service ("ImgPool"); main thread only. Completions after the pool is gone are dropped.
// - Maps and waiting lists keep insertion order (MemSnapshot lists in that order).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"

namespace eng {
class Texture2D;
}

namespace orn {

struct CacheAssetStatus;

class ImgPool : public Service {
public:
    // (name as requested, texture or null, result code)
    using ImgCb =
        std::function<void(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code)>;
    // (bundle, result code)
    using BundleCb = std::function<void(const std::string& bundle, int code)>;

    static constexpr int ERR_NO = 0;
    static constexpr int ERR_BUNDLE_UNKNOWN = -1;
    static constexpr int ERR_BUNDLE_EMPTY = -2;
    static constexpr int ERR_BUNDLE_LOAD_FAILED = -3;
    static constexpr int ERR_IMG_UNKNOWN = -10;
    static constexpr int ERR_IMG_LOAD_FAILED = -11;
    static constexpr int ERR_NOT_IMG = -12;
    static constexpr int ERR_IMG_DOWNLOAD_FAILED = -13;

    ImgPool() = default;
    ~ImgPool() override;
    ImgPool(const ImgPool&) = delete;
    ImgPool& operator=(const ImgPool&) = delete;

    std::string ID() const override { return "ImgPool"; }
    void OnDestroy() override { Release(); }

    void GetImg(const std::string& name, ImgCb cb);
    void LoadImgInBundle(const std::string& bundle, BundleCb cb);
    void Release();
    std::string MemSnapshot() const;

    // Completion handlers (bound weakly by the pool itself).
    void OnLoadImg(const std::string& name, IAssetHandle* handle, int err);
    void OnLoadBundle(const std::string& bundle, int err);
    void OnLoadWWWImg(const std::string& url, const CacheAssetStatus& status);

    // The game manager's pool (or the one set for tests), or null.
    static ImgPool* Find();
    static void SetCurrent(ImgPool* pool);

    std::size_t BundleImgCount() const { return imgDic.size(); }
    std::size_t WwwImgCount() const { return wwwImgDic.size(); }

private:
    void StartAssetLoad(const std::string& name);
    static std::shared_ptr<eng::Texture2D> TextureOf(IAssetHandle* handle);

    struct Pooled {
        IAssetHandle* handle = nullptr;
        std::shared_ptr<eng::Texture2D> tex; // not owning: the asset layer's, cached to answer hits fast
    };
    OrderedMap<std::string, Pooled> imgDic;
    OrderedMap<std::string, std::vector<ImgCb>> imgCbDic;
    OrderedMap<std::string, std::vector<BundleCb>> bundleCbDic;
    OrderedMap<std::string, std::shared_ptr<eng::Texture2D>> wwwImgDic;
    OrderedMap<std::string, std::vector<ImgCb>> wwwImgCbDic;
    // Names with an asset load in flight (a bundle load starts loads only for the others).
    OrderedMap<std::string, bool> loading_;
};

} // namespace orn
