#pragma once
// Puts up the blocking screen while a request is open, unless its user data says to skip it.
// - On the way out it blocks, then passes on; on the way back it passes on first (the handler runs), then
//   unblocks with the same icon flag, so overlapping requests keep the screen blocked until the last answer.
// - The user data entry "BlockScreenConfig" holds a BlockScreenFilter::BlockScreenConfig; without one (or
// with
//   another type) the screen is blocked with the loading icon.
// - Main thread only; without a screen blocker in NetHooks nothing happens.
#include "framework/net/http/HttpFilter.h"

namespace orn {

class BlockScreenFilter : public HttpFilter {
public:
    struct BlockScreenConfig {
        bool SkipBlockScreen = false;
        bool NeedLoadingIcon = true;
    };
    static constexpr const char* USER_DATA_KEY = "BlockScreenConfig";

    std::string Name() const override { return "BlockScreenFilter"; }
    void OnRequest(const std::shared_ptr<HttpRequest>& req) override;
    void OnResponse(const std::shared_ptr<HttpRequest>& req,
                    const std::shared_ptr<HttpResponse>& rsp) override;

private:
    static void Switch(const HttpRequest& req, bool on);
};

using BlockScreenConfig = BlockScreenFilter::BlockScreenConfig;

} // namespace orn
