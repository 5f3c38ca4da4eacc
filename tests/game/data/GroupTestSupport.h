#pragma once
// A metadata service without database or server, whose blobs are handed content directly, as a server
// answer would: each delivery raises the blob's updated event.
#include <memory>
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/game/data/DataTestSupport.h"

namespace skarn::test {

class GroupTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        orn::CoroutineMgr::Init();
        orn::MetadataServiceConfig conf;
        conf.AppId = "com.test.data";
        conf.Version = "1.0";
        conf.Router = [] { return static_cast<orn::HttpRouter*>(nullptr); };
        svc = std::make_unique<orn::MetadataService>(conf);
        svc->OnStart();
        SetGroupMetadataService(svc.get());
    }
    void TearDown() override {
        SetGroupMetadataService(nullptr);
        svc->OnDestroy();
        svc.reset();
        orn::CoroutineMgr::DeInit();
        DataTest::TearDown();
    }

    // Hands the blob new content under a fresh hash.
    void Deliver(const std::string& name, const std::string& data) {
        auto md = svc->GetMetadata(name);
        ASSERT_NE(md, nullptr) << name;
        proto::MetadataInfoResp info;
        info.set_name(name);
        info.set_hash("hash" + std::to_string(++deliveries));
        info.set_data(data);
        md->InitWithServerMetadata(info);
    }

    std::unique_ptr<orn::MetadataService> svc;
    int deliveries = 0;
};

} // namespace skarn::test
