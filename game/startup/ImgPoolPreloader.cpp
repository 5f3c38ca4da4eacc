/*
 * Preload asks the asset source for a list file, OnLoadPreloadConfig splits its text into image
 * names, and DoPreload requests them from the pool batch by batch, the next batch waiting for all
 * answers of the one before. Both lists share this code but keep their counts, error, callback and
 * pending step in their own ListState. The run number stored there lets a late answer be told from
 * a current one. FinishPreload ends a run and reports its error, so SetError has to come before
 * it.
 */
#include "game/startup/ImgPoolPreloader.h"

#include <exception>
#include <string_view>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/ui/images/ImgPool.h"
#include "platform/engine/assets/bundle/BundleAssets.h"

namespace skarn {
namespace {

// The text of a text asset of either kind the asset layers hand out; null for anything else.
const std::string* TextOf(orn::IAssetHandle* handle) {
    // A null handle yields a null object, both casts then fail and the result is null.
    eng::Object* o = handle != nullptr ? handle->Asset() : nullptr;
    if (auto* t = dynamic_cast<eng::TextAsset*>(o)) return &t->text();
    if (auto* t = dynamic_cast<orn::TextAsset*>(o)) return &t->text;
    return nullptr;
}

// Copies the views into strings, because batches run in later frames and must not depend on the
// asset's text still being there.
std::vector<std::string> SplitLines(std::string_view text) {
    const std::vector<std::string_view> lines = orn::Split(text, '\n');
    return std::vector<std::string>(lines.begin(), lines.end());
}

} // namespace

ImgPoolPreloader::ImgPoolPreloader(orn::ImgPool* pool, orn::IAssetSource* lists)
    : pool_(pool), lists_(lists) {}

ImgPoolPreloader::~ImgPoolPreloader() {
    orn::CoroutineMgr::ClearTimeout(home_.next);
    orn::CoroutineMgr::ClearTimeout(battle_.next);
}

void ImgPoolPreloader::PreloadHomeImgList(FinishCb cb) {
    Preload(HOME_LIST, home_, std::move(cb));
}

void ImgPoolPreloader::PreloadBattleImgList(FinishCb cb) {
    Preload(BATTLE_LIST, battle_, std::move(cb));
}

// Callbacks carry the list's name and look its state up here; any other name gives null.
ImgPoolPreloader::ListState* ImgPoolPreloader::Of(const std::string& confName) {
    if (confName == HOME_LIST) return &home_;
    if (confName == BATTLE_LIST) return &battle_;
    return nullptr;
}

// Example: a list restarted as run 4 makes an answer of run 3 fail this test.
bool ImgPoolPreloader::Current(const std::string& confName, std::uint64_t run) {
    ListState* l = Of(confName);
    return l != nullptr && l->run == run;
}

void ImgPoolPreloader::Preload(const std::string& confName, ListState& list, FinishCb cb) {
    // Starting a list again drops its pending batch and replaces the earlier callback without
    // calling it.
    orn::CoroutineMgr::ClearTimeout(list.next);
    list.err = 0;
    list.total = 0;
    list.finished = 0;
    list.cb = std::move(cb);
    // Stored before the request goes out, so an answer given inside GetAssetAsync already matches.
    // Both lists draw from nextRun_, so a number is not shared between them.
    const std::uint64_t run = list.run = ++nextRun_;
    orn::IAssetSource& src = lists_ != nullptr ? *lists_ : orn::IAssetSource::Current();
    src.GetAssetAsync(confName,
                      orn::SafeAction::Wrap<const std::string&, orn::IAssetHandle*, int>(
                          this, [this, confName, run](const std::string&, orn::IAssetHandle* a, int err) {
                              OnLoadPreloadConfig(confName, run, a, err);
                          }));
}

void ImgPoolPreloader::OnLoadPreloadConfig(const std::string& confName, std::uint64_t run,
                                           orn::IAssetHandle* assetRef, int err) {
    if (!Current(confName, run)) return;
    if (err != 0) {
        SetError(confName, confName, err);
        FinishPreload(confName);
        return;
    }
    const std::string* text = TextOf(assetRef);
    // A missing or empty text is not an error: the callback gets the 0 that Preload set, and the
    // counts stay 0.
    if (text == nullptr || text->empty()) {
        orn::Logger::LogWarning("no img to be preloaded:{0}", confName);
        FinishPreload(confName);
        return;
    }
    auto lines = std::make_shared<const std::vector<std::string>>(SplitLines(*text));
    SetProgress(confName, 0, static_cast<int>(lines->size()));
    ListState* l = Of(confName);
    // The run is tested again inside, as the list may be restarted before the frame ends.
    l->next = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this, confName, run, lines] {
        if (Current(confName, run)) DoPreload(confName, run, lines, 0, PARALLEL_CNT);
    }));
}

// With 12 lines and a count of 5, batches start at 0, 5 and 10. Five answers in the first two
// schedule the next batch; in the last, 10 + 2 equals 12 and the run finishes.
void ImgPoolPreloader::DoPreload(const std::string& confName, std::uint64_t run, Lines imgList, int index,
                                 int count) {
    orn::ImgPool* pool = pool_ != nullptr ? pool_ : orn::ImgPool::Find();
    const int size = static_cast<int>(imgList->size());
    // One counter per batch, shared by its answers and outliving this call, since answers may come
    // after it returns.
    auto finished = std::make_shared<int>(0);
    if (pool == nullptr) {
        // No pool to ask: every line of the batch fails as an unknown image, so the list still ends.
        orn::Logger::LogError("preload img pool err:{0},no image pool", confName);
    }
    const eng::Weak<ImgPoolPreloader> self(this);
    for (int i = index; i < index + count && i < size; ++i) {
        const std::string& name = (*imgList)[static_cast<std::size_t>(i)];
        auto answer = orn::SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
            this, [this, confName, run, imgList, index, count,
                   finished](const std::string& img, const std::shared_ptr<eng::Texture2D>&, int code) {
                if (!Current(confName, run)) return;
                const int size = static_cast<int>(imgList->size());
                *finished += 1;
                // Earlier batches are fully answered, so index plus this batch's answers is the
                // list's progress, in whatever order they arrive.
                SetProgress(confName, index + *finished, size);
                // Recorded before FinishPreload, so a failure of the last image still reaches the
                // callback.
                if (code != 0) SetError(confName, img, code);
                // Tested before the batch count: with 10 lines the second batch meets both
                // conditions, and must finish rather than schedule an empty third one.
                if (index + *finished == size) {
                    FinishPreload(confName);
                } else if (*finished == count) {
                    Of(confName)->next = orn::CoroutineMgr::EndOfFrame(
                        orn::SafeAction::Wrap<>(this, [this, confName, run, imgList, index, count] {
                            if (Current(confName, run))
                                DoPreload(confName, run, imgList, index + count, count);
                        }));
                }
            });
        if (pool != nullptr)
            pool->GetImg(name, std::move(answer));
        else
            answer(name, nullptr, orn::ImgPool::ERR_IMG_UNKNOWN);
        // An answer inside GetImg may have ended the run or the preloader.
        if (self.Get() == nullptr || !Current(confName, run)) return;
    }
}

void ImgPoolPreloader::SetProgress(const std::string& confName, int finish, int total) {
    if (ListState* l = Of(confName)) {
        l->total = total;
        l->finished = finish;
    }
}

void ImgPoolPreloader::SetError(const std::string& confName, const std::string& name, int err) {
    orn::Logger::LogError("preload img pool err:{0},{1},{2}", confName, name, err);
    if (ListState* l = Of(confName)) l->err = err;
}

void ImgPoolPreloader::FinishPreload(const std::string& confName) {
    ListState* l = Of(confName);
    if (l == nullptr) return;
    // Taken out of the state first, so the callback may start the same list again without its new
    // callback being wiped. Nothing touches the members after the call, so it may also destroy the
    // preloader.
    FinishCb cb = std::move(l->cb);
    l->cb = nullptr;
    if (!cb) return;
    // Keeps an exception of the callback from running into the pool or asset source that delivered
    // the answer.
    try {
        cb(l->err);
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "preload img pool finish callback failed");
    } catch (...) {
        orn::Logger::LogError("preload img pool finish callback failed");
    }
}

} // namespace skarn
