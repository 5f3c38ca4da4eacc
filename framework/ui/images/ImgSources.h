#pragma once
// Where the image pool and the image widgets get their images: the resource manager's asset requests and
// index, and the URL asset cache behind the image-URL policy. Each resolves from the running application
// unless replaced (tests replace them; Reset puts the application's back).
// - Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/assets/AssetSource.h"

namespace orn {

struct CacheAssetStatus;
using ImgUrlCallback = std::function<void(const std::string& url, const CacheAssetStatus& status)>;

// The resource index as the image pool reads it, and whole-bundle loads.
class IImgResIndex {
public:
    virtual ~IImgResIndex() = default;
    virtual bool HasAsset(const std::string& name) const = 0;
    virtual std::string GetBundle(const std::string& name) const = 0;
    virtual bool HasBundle(const std::string& bundle) const = 0;
    // The images the index lists for the bundle in index order, or null when it lists no image collection.
    virtual const std::vector<std::string>* GetAssetsInBundle(const std::string& bundle) const = 0;
    // Answers (bundle, error; 0 = loaded) from the per-frame update, never inside the call.
    virtual void GetBundle(const std::string& bundle,
                           std::function<void(const std::string&, int)> listener) = 0;
};

using ImgUrlFetcher = std::function<void(const std::string& url, ImgUrlCallback cb)>;

class ImgSources {
public:
    // The application's resource slot's asset source (the null source when there is none).
    static IAssetSource& Assets();
    static IImgResIndex* Index();
    // Fetches the URL's bytes after the image-URL policy: a refused URL is answered at once as a failed
    // fetch (status error), with one warning that shows the scheme and host only.
    static void FetchUrl(const std::string& url, ImgUrlCallback cb);

    static void SetAssets(IAssetSource* s);
    static void SetIndex(IImgResIndex* s);
    static void SetFetcher(ImgUrlFetcher f);
    static void Reset();
};

// A name is an absolute URI when it has a scheme of at least two characters (letter, then letters, digits,
// "+", "-", "."), a ":" and a non-empty rest, and no whitespace or control characters anywhere.
bool IsAbsoluteUri(std::string_view name);

// Which image URLs may be fetched: https to any host while the allow-list is empty, otherwise to listed hosts
// only; http to listed hosts only; no other scheme. Hosts are matched lower-cased and exactly.
class ImageUrlPolicy {
public:
    static void SetAllowedHosts(std::vector<std::string> hosts);
    static const std::vector<std::string>& AllowedHosts();
    // The lower-cased scheme and host of the URL, when it parses.
    struct Parts {
        std::string scheme;
        std::string host;
    };
    static std::optional<Parts> Parse(const std::string& url);
    static bool Allows(const std::string& url);
};

} // namespace orn
