#pragma once
// Images put into screens by name: OrnImage (bundle asset through the resource manager, or absolute URL
// through the URL cache), OrnPoolImage (through the image pool) and OrnSequenceImage (numbered frames from
// the pool, one per engine frame, looping).
// - A completion for a name that is no longer current changes nothing, except when the current name is
//   empty (the load was abandoned for the default sprite): then the widget enables itself and reports false.
// - URL images are decoded into a texture the widget owns, freed when replaced and when the widget dies.
// - A bundle texture's handle is held exactly while its sprite is shown: a completion that brings no texture
//   keeps both, and any other sprite (another load, the default) lets the handle go.
// - A completion after the widget is destroyed changes nothing and takes no reference.
// - Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/ui/Graphic.h"

namespace orn {

struct CacheAssetStatus;

class OrnImage : public eng::Image {
public:
    OrnImage() = default;
    // A copy takes the layout values only; loads and handles stay with the original.
    OrnImage(const OrnImage& o);

    void OnCreate() override;
    void OnDestroy() override;

    bool SetAssetName(const std::string& name) { return SetAssetName(name, eng::Vector4()); }
    // True when a load was started.
    virtual bool SetAssetName(const std::string& name, eng::Vector4 border);

    void OnAssetLoaded(const std::string& name, IAssetHandle* handle, int err);
    void OnWWWImageLoaded(const std::string& url, const CacheAssetStatus& status);

    // Told the outcome of every load the widget starts.
    std::function<void(bool)> OnFinished;

    const std::string& AssetName() const { return assetName; }
    IAssetHandle* AssetRef() const { return assetRef; }
    eng::Vector4 AssetBorder() const { return assetBorder; }
    const std::shared_ptr<eng::Sprite>& DefaultSprite() const { return defaultSprite; }

    // The sprite of a whole texture: centre pivot, 100 pixels per unit, the border; tight when it is zero.
    static std::shared_ptr<eng::Sprite> MakeSprite(const std::shared_ptr<eng::Texture2D>& tex,
                                                   eng::Vector4 border);

protected:
    // Steps 1-3 of SetAssetName; false when no load is to start.
    bool BeginLoad(const std::string& name, eng::Vector4 border);
    // Stale-completion rule; true when the completion for `name` is to be ignored.
    bool IsStale(const std::string& name);
    void Finish(bool ok);
    // Shows s; `handle` (counted here) keeps a bundle texture alive while s is shown. Whatever the previous
    // sprite held (owned texture, handle) is let go.
    void ShowSprite(std::shared_ptr<eng::Sprite> s, std::shared_ptr<eng::Texture2D> owned = nullptr,
                    IAssetHandle* handle = nullptr);

    IAssetHandle* assetRef = nullptr;
    std::shared_ptr<eng::Sprite> defaultSprite;
    std::string assetName;
    eng::Vector4 assetBorder;
    bool destroyed_ = false;

private:
    std::shared_ptr<eng::Texture2D> ownedTexture_;
};

class OrnPoolImage : public OrnImage {
public:
    using OrnImage::SetAssetName;
    bool SetAssetName(const std::string& name, eng::Vector4 border) override;
    void OnImgLoaded(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);
};

class OrnSequenceImage : public eng::Behaviour {
public:
    OrnSequenceImage() = default;
    OrnSequenceImage(const OrnSequenceImage& o) : eng::Behaviour(o) {}

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetData(const std::string& prefix, int count);
    void Clear();
    void OnResLoaded(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);

    bool AreImagesReady() const { return areImagesReady; }
    const std::vector<std::string>& ImageNames() const { return imageNameList; }
    int SeqIndex() const { return seqIndex; }

private:
    void CacheImg();
    void CheckLoad();
    void LoadAll();
    void UpdateImage();

    std::string imagePrefix;
    int imageNum = 0;
    std::map<std::string, std::shared_ptr<eng::Sprite>> imageDict;
    std::vector<std::string> imageNameList;
    int seqIndex = 0;
    eng::Image* img = nullptr;
    bool areImagesReady = false;
    bool isCached = false;
};

} // namespace orn
