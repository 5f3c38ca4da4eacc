/*
 * Stands in for the asset system and the downloader behind ImgSources, so image tests control when
 * and how each load ends. Constructing a fake installs it and destroying it removes it again.
 * Requests are counted and queued as closures, and the outcome is looked up when the closure runs,
 * not when the request is made. Tests first describe images, failures or served bytes, then let
 * the code under test ask, then answer.
 */
#pragma once
// Test doubles for the image sources: a resource index with asset requests and bundle loads answered when
// the test calls Answer() (in request order), and a URL fetcher answered the same way or at once (cached).
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/res/files/CacheAssetMgr.h"
#include "framework/ui/images/ImgSources.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/support/ui/FakeResMgr.h"

namespace orn::testing {

// A PNG of the given size, made with the toolkit's encoder.
inline std::vector<std::uint8_t> MakePng(int w, int h) {
    // Only one pixel is set, as the tests tell images apart by their size.
    eng::Texture2D t(w, h);
    t.SetPixel(0, 0, eng::Color(1, 0, 0, 1));
    return t.EncodeToPNG();
}

// Plays both the asset source and the index over the same entries, so what the index lists and
// what a load delivers come from one place.
class FakeImgRes : public IAssetSource, public IImgResIndex {
public:
    FakeImgRes() {
        // These are global slots, so only one instance should be alive at a time: a second one
        // would take over the slots, and its destructor would reset them for both.
        ImgSources::SetAssets(this);
        ImgSources::SetIndex(this);
    }
    ~FakeImgRes() override {
        ImgSources::Reset();
        KeepHeldHandles(handles_);
    }

    // A texture asset of the given size in the bundle.
    void AddImage(const std::string& name, const std::string& bundle = "icons", int w = 4, int h = 2) {
        // Adding a name twice keeps the first texture, so pointers already taken from Texture stay
        // valid.
        if (entries_.contains(name)) return;
        Entry& e = entries_[name];
        e.bundle = bundle;
        e.texture = std::make_shared<eng::Texture2D>(w, h);
        // The raw pointer is what a load hands out. The shared pointer beside it keeps the object
        // alive as long as the entry exists.
        e.object = e.texture.get();
        List(bundle).push_back(name);
    }
    // An asset that is not a texture.
    void AddOther(const std::string& name, const std::string& bundle = "icons") {
        Entry& e = entries_[name];
        e.bundle = bundle;
        e.other = std::make_shared<eng::Sprite>();
        e.object = e.other.get();
        List(bundle).push_back(name);
    }
    // An index entry whose bundle the index does not list.
    void AddOrphan(const std::string& name, const std::string& bundle) { entries_[name].bundle = bundle; }
    // HasBundle says yes for such a bundle, while GetAssetsInBundle returns null because it has no
    // list.
    void AddEmptyBundle(const std::string& bundle) { emptyBundles_.push_back(bundle); }
    // Takes precedence over an existing entry, and also applies to requests already waiting, since
    // it is read when they are answered.
    void Fail(const std::string& name, int err) { failures_[name] = err; }
    void FailBundle(const std::string& bundle, int err) { bundleFailures_[bundle] = err; }

    // Call it only for names that were added: the lookup would create an entry for an unknown
    // name, and HasAsset would then report it as present.
    eng::Texture2D* Texture(const std::string& name) { return entries_[name].texture.get(); }
    int Requests(const std::string& name) const {
        auto it = requests_.find(name);
        return it == requests_.end() ? 0 : it->second;
    }
    int BundleLoads(const std::string& bundle) const {
        auto it = bundleLoads_.find(bundle);
        return it == bundleLoads_.end() ? 0 : it->second;
    }
    // A name that was never delivered successfully has no handle and counts as 0, the same as one
    // whose references were all released.
    int RefCount(const std::string& name) const {
        auto it = handles_.find(name);
        return it == handles_.end() ? 0 : it->second->RefCount();
    }
    std::size_t Pending() const { return pending_.size(); }

    // Answers every pending request and bundle load (those made meanwhile wait for the next call).
    void Answer() {
        // The queue is moved out and cleared before anything runs, because an answer may queue new
        // requests. Answering a bundle of five images, for example, leaves five image requests
        // waiting for the next call.
        auto due = std::move(pending_);
        pending_.clear();
        pendingNames_.clear();
        for (auto& p : due)
            p();
    }
    // Answers only the pending asset request for `name` (the others keep waiting).
    void AnswerOne(const std::string& name) {
        // Takes the first match only, and does nothing if there is none. The entry is removed from
        // both lists before it is called, so the callback can add requests without disturbing the
        // positions. A bundle load waits under "bundle:" plus its name.
        for (std::size_t i = 0; i < pendingNames_.size(); ++i) {
            if (pendingNames_[i] == name) {
                auto fn = std::move(pending_[i]);
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                pendingNames_.erase(pendingNames_.begin() + static_cast<std::ptrdiff_t>(i));
                fn();
                return;
            }
        }
    }

    void GetAssetAsync(const std::string& name, AssetListener listener) override {
        // Counted when asked, not when answered, so tests can detect a duplicate request before
        // any result arrives.
        ++requests_[name];
        pendingNames_.push_back(name);
        pending_.push_back([this, name, listener = std::move(listener)] {
            auto it = entries_.find(name);
            int err = -1;
            IAssetHandle* handle = nullptr;
            // A set failure wins, then an entry with an object succeeds with code 0. An unknown
            // name or an orphan entry falls through to a null handle and -1.
            if (auto f = failures_.find(name); f != failures_.end()) {
                err = f->second;
            } else if (it != entries_.end() && it->second.object != nullptr) {
                // One handle is made per name and reused for later loads, so RefCount sums up the
                // references taken through all of them.
                auto& h = handles_[name];
                if (!h) h = std::make_shared<FakeAssetRef>(name, it->second.object);
                handle = h.get();
                err = 0;
            }
            if (listener) listener(name, handle, err);
        });
    }

    bool HasAsset(const std::string& name) const override { return entries_.contains(name); }
    std::string GetBundle(const std::string& name) const override {
        auto it = entries_.find(name);
        return it == entries_.end() ? std::string() : it->second.bundle;
    }
    bool HasBundle(const std::string& bundle) const override {
        return bundles_.contains(bundle) ||
               std::find(emptyBundles_.begin(), emptyBundles_.end(), bundle) != emptyBundles_.end();
    }
    const std::vector<std::string>* GetAssetsInBundle(const std::string& bundle) const override {
        auto it = bundles_.find(bundle);
        return it == bundles_.end() ? nullptr : &it->second;
    }
    // Only reports that the bundle arrived, with code 0 unless a failure was set. The images in it
    // must still be requested one by one.
    void GetBundle(const std::string& bundle,
                   std::function<void(const std::string&, int)> listener) override {
        ++bundleLoads_[bundle];
        pendingNames_.push_back("bundle:" + bundle);
        pending_.push_back([this, bundle, listener = std::move(listener)] {
            auto f = bundleFailures_.find(bundle);
            if (listener) listener(bundle, f == bundleFailures_.end() ? 0 : f->second);
        });
    }

private:
    struct Entry {
        std::string bundle;
        std::shared_ptr<eng::Texture2D> texture;
        std::shared_ptr<eng::Object> other;
        eng::Object* object = nullptr;
    };
    std::vector<std::string>& List(const std::string& bundle) { return bundles_[bundle]; }

    std::map<std::string, Entry> entries_;
    std::map<std::string, std::vector<std::string>> bundles_;
    std::vector<std::string> emptyBundles_;
    std::map<std::string, int> failures_;
    std::map<std::string, int> bundleFailures_;
    std::map<std::string, int> requests_;
    std::map<std::string, int> bundleLoads_;
    std::map<std::string, std::shared_ptr<FakeAssetRef>> handles_;
    // Runs in parallel with pendingNames_: the same index belongs to the same request, so both
    // must be changed together.
    std::vector<std::function<void()>> pending_;
    std::vector<std::string> pendingNames_;
};

// URL fetches: served bytes per URL; cached URLs answer inside the call, others on Answer().
class FakeFetcher {
public:
    FakeFetcher() {
        // The installed function captures this object, so the destructor has to remove it before
        // the object goes away.
        ImgSources::SetFetcher(
            [this](const std::string& url, ImgUrlCallback cb) { Fetch(url, std::move(cb)); });
    }
    ~FakeFetcher() { ImgSources::SetFetcher(nullptr); }

    // Serving a URL again replaces its bytes and its cached flag.
    void Serve(const std::string& url, std::vector<std::uint8_t> bytes, bool cached = false) {
        served_[url] = {std::move(bytes), cached};
    }
    int Fetches(const std::string& url) const {
        auto it = fetches_.find(url);
        return it == fetches_.end() ? 0 : it->second;
    }
    void Answer() {
        auto due = std::move(pending_);
        pending_.clear();
        urls_.clear();
        for (auto& p : due)
            p();
    }
    // Answers the pending fetch of `url` only.
    void AnswerOne(const std::string& url) {
        for (std::size_t i = 0; i < urls_.size(); ++i) {
            if (urls_[i] == url) {
                auto fn = std::move(pending_[i]);
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                urls_.erase(urls_.begin() + static_cast<std::ptrdiff_t>(i));
                fn();
                return;
            }
        }
    }

private:
    void Fetch(const std::string& url, ImgUrlCallback cb) {
        ++fetches_[url];
        // The closure carries its own copies of the URL and the callback, because it may run long
        // after Fetch has returned.
        auto respond = [this, url, cb = std::move(cb)] {
            CacheAssetStatus st;
            auto it = served_.find(url);
            // A URL that is not served at answer time gives an error status. Otherwise the status
            // keeps its default value and only the bytes are filled in.
            if (it == served_.end()) {
                st.status = CacheAssetStatus::ST_ERROR;
            } else {
                st.result = it->second.first;
            }
            cb(url, st);
        };
        auto it = served_.find(url);
        // A cached URL is answered before Fetch returns and never enters the queue, so the caller
        // sees its callback run inside its own request.
        if (it != served_.end() && it->second.second) {
            respond();
            return;
        }
        urls_.push_back(url);
        pending_.push_back(std::move(respond));
    }

    std::map<std::string, std::pair<std::vector<std::uint8_t>, bool>> served_;
    std::map<std::string, int> fetches_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::string> urls_;
};

} // namespace orn::testing
