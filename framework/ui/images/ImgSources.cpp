/*
 * Resolves where images come from and decides which URLs may be fetched. Each lookup takes a
 * replacement from one shared set of overrides if there is one, and otherwise asks the running
 * application at that moment, so nothing is cached across application changes. FetchUrl puts the
 * URL policy in front of both the replaced fetcher and the application's cache. IsAbsoluteUri is
 * the test callers use to choose between a URL fetch and an asset request.
 */
#include "framework/ui/images/ImgSources.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/log/Logger.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/ui/images/ResMgrImgSource.h"
#include "platform/engine/text/Ascii.h"

namespace orn {
namespace {

// The two pointers are not owned: whoever sets them must keep the objects alive until they are
// replaced or Reset. The allowed hosts are kept here too, but Reset leaves them as they are.
struct Overrides {
    IAssetSource* assets = nullptr;
    IImgResIndex* index = nullptr;
    ImgUrlFetcher fetcher;
    std::vector<std::string> allowed;
};

Overrides& O() {
    static Overrides o;
    return o;
}

std::string Lower(std::string s) {
    return eng::ToLowerAscii(std::move(s));
}

// ASCII letters only, whatever the locale.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

IAssetSource& ImgSources::Assets() {
    if (O().assets != nullptr) return *O().assets;
    return IAssetSource::Current();
}

IImgResIndex* ImgSources::Index() {
    if (O().index != nullptr) return O().index;
    App* app = App::Instance();
    if (app == nullptr) return nullptr;
    // A resource manager that implements the index itself is preferred; otherwise the adapter for
    // the current application stands in.
    if (auto* index = dynamic_cast<IImgResIndex*>(app->GetResMgr())) return index;
    return ResMgrImgSource::ForCurrentApp();
}

// The callback can run before this returns, on a refused URL or a missing cache, so callers must
// have their own state ready before the call.
void ImgSources::FetchUrl(const std::string& url, ImgUrlCallback cb) {
    if (!ImageUrlPolicy::Allows(url)) {
        auto parts = ImageUrlPolicy::Parse(url);
        Logger::LogWarning("image url refused:{0}://{1}", parts ? parts->scheme : std::string("?"),
                           parts ? parts->host : std::string("?"));
        CacheAssetStatus st;
        st.status = CacheAssetStatus::ST_ERROR;
        if (cb) cb(url, st);
        return;
    }
    if (O().fetcher) {
        O().fetcher(url, std::move(cb));
        return;
    }
    App* app = App::Instance();
    auto* cache = app == nullptr ? nullptr : dynamic_cast<CacheAssetMgr*>(app->GetCacheAssetMgr());
    if (cache == nullptr) {
        CacheAssetStatus st;
        st.status = CacheAssetStatus::ST_ERROR;
        if (cb) cb(url, st);
        return;
    }
    cache->GetAsset(url, std::move(cb));
}

void ImgSources::SetAssets(IAssetSource* s) {
    O().assets = s;
}
void ImgSources::SetIndex(IImgResIndex* s) {
    O().index = s;
}
void ImgSources::SetFetcher(ImgUrlFetcher f) {
    O().fetcher = std::move(f);
}
void ImgSources::Reset() {
    O().assets = nullptr;
    O().index = nullptr;
    O().fetcher = nullptr;
}

bool IsAbsoluteUri(std::string_view name) {
    // Bundle names have no colon: answered before the character scan.
    std::size_t colon = name.find(':');
    // The colon must be at position 2 or later with something after it: "ab:c" passes, while
    // "C:/x" (colon at 1) and "ab:" (nothing follows) do not.
    if (colon == std::string_view::npos || colon < 2 || colon + 1 >= name.size()) return false;
    for (char c : name) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and mistaken
        // for control characters.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    if (!IsAlpha(name[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = name[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

void ImageUrlPolicy::SetAllowedHosts(std::vector<std::string> hosts) {
    // Parse lower-cases the host and Allows compares exactly, so an entry left in mixed case would
    // never match.
    for (auto& h : hosts)
        h = Lower(std::move(h));
    O().allowed = std::move(hosts);
}

const std::vector<std::string>& ImageUrlPolicy::AllowedHosts() {
    return O().allowed;
}

std::optional<ImageUrlPolicy::Parts> ImageUrlPolicy::Parse(const std::string& url) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> h(curl_url(), curl_url_cleanup);
    // The flag lets curl parse schemes it cannot fetch; Allows then refuses them by name, and the
    // refusal warning can still show the scheme.
    if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Parts p;
    char* part = nullptr;
    if (curl_url_get(h.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part != nullptr) {
        p.scheme = Lower(part);
        // curl allocates each part; it is copied into the string first and then freed with curl's
        // own function.
        curl_free(part);
    }
    part = nullptr;
    if (curl_url_get(h.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
        p.host = Lower(part);
        curl_free(part);
    }
    return p;
}

// With an empty list https passes for any host, but http fails because nothing is listed. A URL
// without a host is refused in both cases, and a listed host does not cover its subdomains.
bool ImageUrlPolicy::Allows(const std::string& url) {
    auto p = Parse(url);
    if (!p || p->host.empty()) return false;
    const auto& allowed = O().allowed;
    bool listed = std::find(allowed.begin(), allowed.end(), p->host) != allowed.end();
    if (p->scheme == "https") return allowed.empty() || listed;
    if (p->scheme == "http") return listed;
    return false;
}

} // namespace orn
