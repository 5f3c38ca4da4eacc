/*
 * Image widgets that load their picture by name. OrnImage asks the asset source or the URL fetcher
 * directly, OrnPoolImage goes through ImgPool, and both share the same steps: BeginLoad records
 * the name and hides the widget, IsStale drops answers for a name no longer wanted, ShowSprite
 * swaps the sprite with whatever keeps its texture alive, and Finish reports the result.
 * OrnSequenceImage instead loads a numbered set through the pool and steps an image component
 * through it, one picture per Update.
 */
#include "framework/ui/images/OrnImage.h"

#include <algorithm>

#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/ToText.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/ImgSources.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Texture2D.h"

namespace orn {
namespace {

bool IsZero(eng::Vector4 b) {
    return b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0;
}

eng::Rect Whole(const eng::Texture2D& t) {
    return eng::Rect(0, 0, static_cast<float>(t.width()), static_cast<float>(t.height()));
}

} // namespace

// Takes over the base image and the border only. The handle is left out because the copy has no
// reference of its own; sharing the pointer would let two widgets release one reference.
OrnImage::OrnImage(const OrnImage& o) : eng::Image(o), assetBorder(o.assetBorder) {}

// The texture must not be null. A border of all zeros picks the tight mesh; one non-zero side is
// enough for the full rectangle.
std::shared_ptr<eng::Sprite> OrnImage::MakeSprite(const std::shared_ptr<eng::Texture2D>& tex,
                                                  eng::Vector4 border) {
    return eng::Sprite::Create(tex, Whole(*tex), eng::Vector2(0.5f, 0.5f), 100.0f, 0,
                               IsZero(border) ? eng::SpriteMeshType::Tight : eng::SpriteMeshType::FullRect,
                               border);
}

void OrnImage::OnCreate() {
    eng::Image::OnCreate();
    // Remembers the sprite the widget starts with; BeginLoad shows it again when the name is set
    // to empty.
    defaultSprite = sprite;
}

void OrnImage::OnDestroy() {
    // Set first, so that an answer arriving from here on is turned away by IsStale.
    destroyed_ = true;
    if (assetRef) {
        assetRef->Release();
        assetRef = nullptr;
    }
    sprite.reset();
    ownedTexture_.reset();
    eng::Image::OnDestroy();
}

void OrnImage::ShowSprite(std::shared_ptr<eng::Sprite> s, std::shared_ptr<eng::Texture2D> owned,
                          IAssetHandle* handle) {
    // The handle goes with the sprite it keeps alive: taken first (it may be the same), let go when replaced.
    if (handle) handle->AddRef();
    // If the same handle comes in and the widget holds its only reference, the count goes 1, 2, 1;
    // releasing first would take it through 0.
    if (assetRef) assetRef->Release();
    assetRef = handle;
    SetSprite(std::move(s));
    // Replaced after SetSprite, so the old texture is still held while the old sprite is being
    // swapped out.
    ownedTexture_ = std::move(owned);
}

// Returns true only when a load must be started. The current name changes nothing, even with
// another border, and an empty name shows the default sprite without loading. Otherwise the widget
// stays hidden until an answer arrives.
bool OrnImage::BeginLoad(const std::string& name, eng::Vector4 border) {
    if (name == assetName) return false;
    assetName = name;
    if (name.empty()) {
        ShowSprite(defaultSprite);
        return false;
    }
    SetEnabled(false);
    assetBorder = border;
    return true;
}

// Set "a", then "b": the answer for "a" is dropped silently, and the one for "b" finishes the
// load. Set "a", then empty: no further load will come, so the late answer for "a" makes the
// widget visible again, showing the default sprite, and reports false.
bool OrnImage::IsStale(const std::string& name) {
    if (destroyed_) return true;
    if (name == assetName) return false;
    if (assetName.empty()) {
        SetEnabled(true);
        if (OnFinished) OnFinished(false);
    }
    return true;
}

void OrnImage::Finish(bool ok) {
    if (OnFinished) OnFinished(ok);
}

// True means a request was made, not that the image is in; the outcome comes through OnFinished.
// BeginLoad must run first, because the answer is matched against the name it stores.
bool OrnImage::SetAssetName(const std::string& name, eng::Vector4 border) {
    if (!BeginLoad(name, border)) return false;
    eng::Weak<OrnImage> self(this);
    if (IsAbsoluteUri(name)) {
        ImgSources::FetchUrl(name, [self](const std::string& url, const CacheAssetStatus& st) {
            if (OrnImage* w = self.Get()) w->OnWWWImageLoaded(url, st);
        });
        return true;
    }
    ImgSources::Assets().GetAssetAsync(name, [self](const std::string& n, IAssetHandle* h, int err) {
        if (OrnImage* w = self.Get()) w->OnAssetLoaded(n, h, err);
    });
    return true;
}

void OrnImage::OnAssetLoaded(const std::string& name, IAssetHandle* handle, int err) {
    if (IsStale(name)) return;
    if (!handle || err != 0) {
        Finish(false);
        return;
    }
    bool ok = false;
    // The handle is passed on so that ShowSprite takes the widget's own reference, which lasts
    // until the next sprite or OnDestroy.
    if (auto* tex = dynamic_cast<eng::Texture2D*>(handle->Asset())) {
        // The asset layer owns bundle textures; the handle's reference keeps them.
        ShowSprite(MakeSprite(std::shared_ptr<eng::Texture2D>(std::shared_ptr<void>(), tex), assetBorder),
                   nullptr, handle);
        ok = true;
    } else {
        // The sprite shown stays, and so does the handle that keeps its texture.
        Logger::LogError("Loadd asset error: " + assetName + "," +
                         (handle->Asset() != nullptr ? handle->Name() : std::string("null")));
    }
    SetEnabled(true);
    Finish(ok);
}

void OrnImage::OnWWWImageLoaded(const std::string& url, const CacheAssetStatus& status) {
    if (IsStale(url)) return;
    bool ok = false;
    if (status.status == CacheAssetStatus::ST_OK && status.result) {
        auto tex = std::make_shared<eng::Texture2D>(2, 2);
        if (tex->LoadImage(*status.result)) {
            // The widget owns a downloaded texture itself, so it goes in as the owned one with no
            // handle. The border is not applied to URL images here.
            ShowSprite(eng::Sprite::Create(tex, Whole(*tex), eng::Vector2(0.5f, 0.5f)), tex);
            ok = true;
        } else {
            Logger::LogError("downloaded bytes are no image:" + url);
        }
    }
    // Also after a failed download: the sprite shown before becomes visible again.
    SetEnabled(true);
    Finish(ok);
}

bool OrnPoolImage::SetAssetName(const std::string& name, eng::Vector4 border) {
    if (!BeginLoad(name, border)) return false;
    ImgPool* pool = ImgPool::Find();
    if (pool == nullptr) {
        Logger::LogError("img pool is missing");
        return false;
    }
    // A pooled name is answered inside this call, so the load may already be finished when it
    // returns.
    pool->GetImg(name, SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
                           this, [this](const std::string& n, const std::shared_ptr<eng::Texture2D>& t,
                                        int c) { OnImgLoaded(n, t, c); }));
    return true;
}

void OrnPoolImage::OnImgLoaded(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex,
                               int code) {
    if (IsStale(name)) return;
    bool ok = false;
    if (code != 0 || !tex) {
        Logger::LogError("load img failed:" + name + "," + ToText(code));
    } else {
        // No handle goes with the sprite: a bundle texture lives by the pool's reference, which
        // ImgPool::Release gives back.
        ShowSprite(MakeSprite(tex, assetBorder));
        SetEnabled(true);
        ok = true;
    }
    Finish(ok);
}

void OrnSequenceImage::CacheImg() {
    if (isCached) return;
    img = sceneObject()->GetComponent<eng::Image>();
    // Set even when no image component was found, so the lookup happens once; UpdateImage then
    // returns early on the null.
    isCached = true;
}

void OrnSequenceImage::Start() {
    CacheImg();
    CheckLoad();
}

// Called from both Start and SetData, so the data may be set before or after the start. It waits
// for a prefix and a positive count.
void OrnSequenceImage::CheckLoad() {
    if (!areImagesReady && !imagePrefix.empty() && imageNum > 0) LoadAll();
}

void OrnSequenceImage::SetData(const std::string& prefix, int count) {
    if (prefix == imagePrefix) return;
    imagePrefix = prefix;
    imageNum = count;
    areImagesReady = false;
    CheckLoad();
}

void OrnSequenceImage::LoadAll() {
    if (imagePrefix.empty() || imageNum < 1) {
        Logger::LogError("image prefix is null or num <= 0");
        return;
    }
    Clear();
    ImgPool* pool = ImgPool::Find();
    std::vector<std::string> names;
    for (int i = 0; i < imageNum; ++i) {
        // Numbering starts at 0: the prefix "run_" with a count of 3 gives run_0.png, run_1.png
        // and run_2.png.
        imageNameList.push_back(imagePrefix + ToText(i) + ".png");
    }
    // The full list stands before the first request, since OnResLoaded may run inside GetImg and
    // checks names against it. The loop walks this copy, so a change to the member cannot
    // invalidate it.
    names = imageNameList;
    if (pool == nullptr) {
        Logger::LogError("img pool is missing");
        return;
    }
    for (const std::string& n : names) {
        pool->GetImg(n, SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
                            this, [this](const std::string& nm, const std::shared_ptr<eng::Texture2D>& t,
                                         int c) { OnResLoaded(nm, t, c); }));
    }
}

void OrnSequenceImage::OnResLoaded(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex,
                                   int code) {
    // A failed image is never counted, so the set stays incomplete: with two of three loaded, 2 is
    // not 3, and the sequence remains hidden.
    if (code != 0 || !tex) {
        Logger::LogError(Format("Fail to load asset {0}", name));
        return;
    }
    // Answers for an earlier prefix, or after Clear, are no longer in the list and are dropped.
    if (std::find(imageNameList.begin(), imageNameList.end(), name) == imageNameList.end()) return;
    if (imageDict.contains(name)) return;
    imageDict[name] = eng::Sprite::Create(tex, Whole(*tex), eng::Vector2(0.5f, 0.5f));
    if (static_cast<int>(imageDict.size()) == imageNum) {
        areImagesReady = true;
        // Shows the first picture at once instead of waiting for the next Update.
        UpdateImage();
    }
}

void OrnSequenceImage::Update() {
    UpdateImage();
}

// Shows the picture at seqIndex and moves on by one, wrapping at the end: with three pictures it
// runs 0, 1, 2, 0. Until the whole set is ready the image is kept disabled and the index does not
// move.
void OrnSequenceImage::UpdateImage() {
    CacheImg();
    if (img == nullptr) return;
    if (!areImagesReady || imageNameList.empty()) {
        img->SetEnabled(false);
        return;
    }
    img->SetEnabled(true);
    if (seqIndex < static_cast<int>(imageNameList.size())) {
        auto it = imageDict.find(imageNameList[static_cast<std::size_t>(seqIndex)]);
        if (it != imageDict.end()) img->SetSprite(it->second);
    }
    seqIndex = (seqIndex + 1) % static_cast<int>(imageNameList.size());
}

void OrnSequenceImage::Clear() {
    imageDict.clear();
    imageNameList.clear();
    seqIndex = 0;
    areImagesReady = false;
}

void OrnSequenceImage::OnDestroy() {
    // Empties the name list too, so late answers match nothing.
    Clear();
}

} // namespace orn
