#pragma once
// The application factory of the interface tests: resources from a FakeResMgr (whose address it hands back),
// the real interface and HTTP managers and, unless told otherwise, the real socket manager. Header-only: its
// users link orn_ui and orn_net themselves.
#include <memory>

#include "framework/core/app/AppFactory.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"

namespace orn::testing {

class FakeResAppFactory : public orn::AppFactory {
public:
    explicit FakeResAppFactory(FakeResMgr*& res, bool sockets = true) : res_(res), sockets_(sockets) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
        auto r = std::make_unique<FakeResMgr>();
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return orn::MakeGUIMgrSlot(); }
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }
    std::unique_ptr<orn::IManagerSlot> MakeSockMgr() override {
        return sockets_ ? orn::MakeSockMgrSlot() : orn::AppFactory::MakeSockMgr();
    }

private:
    FakeResMgr*& res_;
    bool sockets_;
};

} // namespace orn::testing
