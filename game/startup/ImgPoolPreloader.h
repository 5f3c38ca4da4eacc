#pragma once
// Fills the image pool with the images a preload list names ("home_preload_list.txt" for the home screens,
// "battle_preload_list.txt" for the battle), at most five requests of a list at a time, and counts them for
// a progress display. The two lists run independently.
// - Main thread only. Plain object owned by its user; every deferred step and every answer is bound weakly to
//   it and to the run of its list, so answers of a run that was started again, or after the preloader is
//   gone, do nothing.
// - Completion: the list's callback once per run, with the last error code (0 = none). An image that fails
//   counts as answered; the image pool answers every request (codes 0 to -13).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class IAssetHandle;
class IAssetSource;
class ImgPool;
} // namespace orn

namespace skarn {

class ImgPoolPreloader : public eng::Tracked {
public:
    using FinishCb = std::function<void(int err)>;

    static constexpr int PARALLEL_CNT = 5;
    static constexpr const char* HOME_LIST = "home_preload_list.txt";
    static constexpr const char* BATTLE_LIST = "battle_preload_list.txt";

    // Null takes, when a list starts, the game manager's image pool and the application's asset source.
    explicit ImgPoolPreloader(orn::ImgPool* pool = nullptr, orn::IAssetSource* lists = nullptr);
    ~ImgPoolPreloader() override;
    ImgPoolPreloader(const ImgPoolPreloader&) = delete;
    ImgPoolPreloader& operator=(const ImgPoolPreloader&) = delete;

    void PreloadHomeImgList(FinishCb cb);
    void PreloadBattleImgList(FinishCb cb);

    int HomeImgTotalCount() const { return home_.total; }
    int HomeImgFinishCount() const { return home_.finished; }
    int HomeImgLoadErr() const { return home_.err; }
    int BattleImgTotalCount() const { return battle_.total; }
    int BattleImgFinishCount() const { return battle_.finished; }
    int BattleImgLoadErr() const { return battle_.err; }

private:
    struct ListState {
        int total = 0;
        int finished = 0;
        int err = 0;
        FinishCb cb;
        std::uint64_t run = 0;
        orn::CoroutineMgr::TimeoutHandle next{};
    };
    using Lines = std::shared_ptr<const std::vector<std::string>>;

    void Preload(const std::string& confName, ListState& list, FinishCb cb);
    ListState* Of(const std::string& confName);
    void OnLoadPreloadConfig(const std::string& confName, std::uint64_t run, orn::IAssetHandle* assetRef,
                             int err);
    void DoPreload(const std::string& confName, std::uint64_t run, Lines imgList, int index, int count);
    void SetProgress(const std::string& confName, int finish, int total);
    void SetError(const std::string& confName, const std::string& name, int err);
    void FinishPreload(const std::string& confName);
    bool Current(const std::string& confName, std::uint64_t run);

    orn::ImgPool* pool_;
    orn::IAssetSource* lists_;
    ListState home_;
    ListState battle_;
    std::uint64_t nextRun_ = 0;
};

} // namespace skarn
