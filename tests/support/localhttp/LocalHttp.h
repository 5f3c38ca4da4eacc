#pragma once
// The HTTP set-up of the tests that talk to the local test server: a router on its URL with the default
// factories, and the metadata service's configuration on that router.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/metadata/MetadataService.h"

namespace orn::testing {

using LocalFilters = std::initializer_list<std::shared_ptr<orn::HttpFilter>>;

// The filters run in the order given; most tests want only the block-screen filter.
inline std::shared_ptr<orn::DefaultHttpRouter>
MakeLocalRouter(const std::string& url, LocalFilters filters = {std::make_shared<orn::BlockScreenFilter>()}) {
    auto router = std::make_shared<orn::DefaultHttpRouter>();
    router->ServerUrl = url;
    router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
    router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
    for (const auto& f : filters)
        router->AddFilter(f);
    return router;
}

// The same router, installed as the application's.
inline std::shared_ptr<orn::DefaultHttpRouter>
InstallLocalRouter(const std::string& url,
                   LocalFilters filters = {std::make_shared<orn::BlockScreenFilter>()}) {
    auto router = MakeLocalRouter(url, filters);
    orn::App::HttpMgr().SetRouter(router);
    return router;
}

// The router is read at each request, so a test that swaps it is followed.
inline orn::MetadataServiceConfig LocalMetadataConfig(std::string appId,
                                                      const std::shared_ptr<orn::DefaultHttpRouter>& router) {
    orn::MetadataServiceConfig conf;
    conf.AppId = std::move(appId);
    conf.Version = "1.0";
    conf.Router = [&router] { return router.get(); };
    return conf;
}

} // namespace orn::testing
