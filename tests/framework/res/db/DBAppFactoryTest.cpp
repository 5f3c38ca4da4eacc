/*
 * Checks that an application given a DBAppFactory creates, starts and updates the database, and
 * that one without it has none. The metadata service is used as a client that looks the database
 * up through the application.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/DBAppFactory.h"
#include "framework/res/metadata/MetadataService.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

TEST(DBAppFactoryTest, TheApplicationOwnsStartsAndDrivesTheDatabase) {
    eng::TestHost th;
    std::string err;
    // The fixture database is the source; the application works on its own file under the
    // persistent data path.
    const std::string src = orn_test::BuildFixtureDb(th.root() + "/pkg", err);
    ASSERT_FALSE(src.empty()) << err;
    orn::App::AppConfig conf;
    conf.DBPath = eng::Paths::persistentDataPath() + "/db/orn.db";
    conf.SrcDBPath = src;
    conf.Factory = std::make_shared<orn::DBAppFactory>();
    orn::App::Start(conf);
    orn::DB& db = orn::App::DB();
    EXPECT_TRUE(db.Ready());

    // The metadata service finds the application's database when none is configured.
    orn::MetadataService svc(orn::MetadataServiceConfig{});
    svc.OnStart();
    EXPECT_TRUE(svc.IsDBOK);

    bool done = false;
    db.Write2("INSERT INTO METADATA(name) VALUES(?)",
              [&](const orn::SqliteException* e, bool ok) { done = !e && ok; }, {"x"});
    // The worker needs some frames: Update hands over work and delivers answers, and WaitForWorker
    // lets the worker finish between two updates. Ten rounds keep a failure from looping forever.
    for (int i = 0; i < 10 && !done; ++i) {
        orn::App::Instance()->Update();
        db.WaitForWorker();
    }
    EXPECT_TRUE(done) << "the frame update hands out the answers";
    svc.OnDestroy();
    orn::App::Destroy();
    // After Destroy the accessor throws instead of returning a stale reference.
    EXPECT_THROW(orn::App::DB(), orn::NullReferenceError);
}

TEST(DBAppFactoryTest, WithoutTheFactoryTheApplicationHasNoDatabase) {
    eng::TestHost th;
    orn::App::Start(orn::App::AppConfig{});
    EXPECT_THROW(orn::App::DB(), orn::NullReferenceError);
    orn::MetadataService svc(orn::MetadataServiceConfig{});
    // The service starts without a database and reports it through IsDBOK; it does not throw.
    svc.OnStart();
    EXPECT_FALSE(svc.IsDBOK);
    orn::App::Destroy();
}

} // namespace
