#pragma once
// What the two pre-log-in trackers (AssetPreDownloader, AssetPreLoader) share: one status record per file
// (images: per URL), the counts and byte sums, the progress fraction and the status.
// - Main thread only. Plain objects owned by their sub-state; completions are bound weakly to the tracker.
// - Records are keyed by name before anything is counted: a repeat is skipped with a warning, so the sums
//   stay right and Finished stays reachable. A completion for a name without a record, or for a record
//   already finished, is ignored with a warning.
// - Lengths and sums are 64-bit. With files listed but a byte total of 0 the progress is the finished share
//   of the files.
// - A Start begins a new run: answers of an earlier run are ignored.
// - A failure is final: a later success never turns ST_FAILED back.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace orn {
class CacheAssetMgr;
class ResMgr;
} // namespace orn

namespace skarn {

struct AssetPreStatus {
    std::string type; // "asset", "image" or "stream_asset"
    std::string name; // file name, or the URL of an image
    std::int64_t length = 0;
    float progress = 0.0f;
    bool finished = false;
};

class AssetPreTracker : public eng::Tracked {
public:
    static constexpr int ST_LOADING = 0;
    static constexpr int ST_SUCCESS = 1;
    static constexpr int ST_FAILED = 2;
    static constexpr std::string_view TYPE_ASSET = "asset";
    static constexpr std::string_view TYPE_IMAGE = "image";
    static constexpr std::string_view TYPE_STREAM_ASSET = "stream_asset";

    // Null takes the application's resource manager (and URL cache) when Start runs.
    explicit AssetPreTracker(orn::ResMgr* res = nullptr, orn::CacheAssetMgr* cache = nullptr);
    ~AssetPreTracker() override;
    AssetPreTracker(const AssetPreTracker&) = delete;
    AssetPreTracker& operator=(const AssetPreTracker&) = delete;

    // Refreshes each record's progress and recomputes FinishedLength and Progress.
    void Update();
    // Completion of one fetched file; errno 0 means success.
    void OnFetchFile(const std::string& name, const std::string& path, int err);
    void OnDestroy() {}

    int Status() const { return status_; }
    int TotalFiles() const { return totalFiles_; }
    int FinishedFiles() const { return finishedFiles_; }
    std::int64_t TotalLength() const { return totalLength_; }
    std::int64_t FinishedLength() const { return finishedLength_; }
    float Progress() const { return progress_; }
    bool Finished() const { return totalFiles_ == finishedFiles_; }
    const std::vector<AssetPreStatus>& Records() const { return records_; }

protected:
    // The first line of a run: status loading, nothing listed; the run's id, which its listeners check, so
    // answers of an earlier run (a step started again) are ignored.
    std::uint64_t Reset();
    bool CurrentRun(std::uint64_t run) const { return run == run_; }
    // Adds the record unless its name is listed already; false for a repeat (warned).
    bool AddRecord(std::string_view type, const std::string& name, std::int64_t length);
    // Marks the named record finished; on failure sets ST_FAILED and logs `failLine` with name and code.
    void Complete(const std::string& name, int err, const char* failLine);
    // Nothing listed: success at once.
    void EndListing();
    orn::ResMgr* Res() const;
    orn::CacheAssetMgr* Cache() const;
    // Where Update reads a record's progress: the resource loader (files) and the URL cache (images). A
    // server file still on the server is read from its download by the update-server URL kept from Start,
    // so a frame's refresh builds no strings.
    virtual float FileProgress(orn::ResMgr& res, const std::string& name, const std::string& otaUrl) const;
    virtual float ImageProgress(orn::CacheAssetMgr& cache, const std::string& url) const;

    enum Kind : std::uint8_t { K_ASSET = 1, K_IMAGE = 2, K_STREAM = 4, K_OTHER = 8 };
    // The kinds whose progress Update refreshes; the others keep their stored progress.
    std::uint8_t refreshMask_ = K_ASSET | K_IMAGE | K_STREAM;
    // The error line of a failed file fetch ({0} name, {1} error number).
    const char* failLine_ = "download ota asset failed:{0},{1}";

private:
    orn::ResMgr* res_;
    orn::CacheAssetMgr* cache_;
    std::vector<AssetPreStatus> records_;
    std::vector<Kind> kinds_;
    std::vector<std::string> otaUrls_; // per record; set for "asset" records only
    std::unordered_map<std::string, std::size_t> index_;
    std::uint64_t run_ = 0;
    int status_ = ST_LOADING;
    int totalFiles_ = 0;
    int finishedFiles_ = 0;
    std::int64_t totalLength_ = 0;
    std::int64_t finishedLength_ = 0;
    float progress_ = 0.0f;
};

} // namespace skarn
