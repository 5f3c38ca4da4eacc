// The package tool as a new user meets it: its help, the faults of a bad description, and a built package
// opened by the real resource manager.
#include "game/tools/mkpackage/lib/MkPackage.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/res/package/PackageWriter.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that two packages can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Creates the parent folders first, so a test can write "data/greeting.txt" directly. The
// temporary stream closes at the end of its statement, so the file is complete on return.
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// Runs the tool in-process through MkPackageMain, with its sources in a "src" folder under the
// test's root and its two output streams captured as strings.
class MkPackageTest : public orn::testing::CoreFixture {
protected:
    fs::path Dir() { return fs::path(th().root()) / "src"; }
    // Each call overwrites the same package.json and returns its path. Relative file names in the
    // description are found beside it, which is why the tests write their sources into Dir().
    std::string Desc(const std::string& json) {
        Write(Dir() / "package.json", json);
        return (Dir() / "package.json").string();
    }
    // Empties both streams first, so out and err hold the text of the latest run alone. The result
    // is the exit code: the tests expect 0 for success, 1 for a bad description and 2 for bad
    // usage.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return MkPackageMain(args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(MkPackageTest, HelpExplainsTheDescriptionAndBadUsageShowsIt) {
    EXPECT_EQ(Run({"--help"}), 0);
    for (const char* part :
         {"usage: skarn-mkpackage <package.json> <out.pkg>", "\"files\"", "\"bundles\"", "\"clips\"",
          "\"database\"", "bundle_info.txt", "asset_map.txt", "safe resource name"})
        EXPECT_NE(out.str().find(part), std::string::npos) << part;
    // Without arguments the same usage text goes to the error stream, and the code is 2 instead of
    // 0.
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(err.str().find("usage: skarn-mkpackage"), std::string::npos);
}

TEST_F(MkPackageTest, ABadDescriptionNamesItsFault) {
    Write(Dir() / "a.txt", "a");
    struct Case {
        const char* desc;
        const char* fault;
    };
    // Each description has one thing wrong. The asset_map.txt case collides with a resource that
    // the tool adds by itself, so even a single entry of that name counts as a duplicate.
    const Case cases[] = {
        {R"({"files":[{"name":"../a.txt","file":"a.txt"}]})", "unsafe file name: ../a.txt"},
        {R"({"files":[{"name":"a.txt","file":"nope.txt"}]})", "missing file:"},
        {R"({"files":[{"name":"a.txt","file":"a.txt"},{"name":"a.txt","file":"a.txt"}]})",
         "duplicate resource: a.txt"},
        {R"({"bundles":[{"name":"b.bundle","assets":[{"name":"x","kind":"text","text":""},{"name":"x","kind":"text","text":""}]}]})",
         "duplicate asset: x"},
        {R"({"bundles":[{"name":"b.bundle","assets":[{"name":"/etc/x","kind":"text","text":""}]}]})",
         "unsafe asset name: /etc/x"},
        {R"({"files":[{"name":"asset_map.txt","file":"a.txt"}]})", "duplicate resource: asset_map.txt"},
        {R"({"database":"none.sql"})", "missing file:"},
        {R"({"filez":[]})", "unknown key: filez"},
        {R"([1,2])", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        const fs::path pkg = fs::path(th().root()) / "out" / "bad.pkg";
        EXPECT_EQ(Run({Desc(c.desc), pkg.string()}), 1);
        EXPECT_NE(err.str().find(c.fault), std::string::npos) << err.str();
        // A failed run must not leave a package behind that a later step could take for a good
        // one.
        EXPECT_FALSE(fs::exists(pkg));
    }
}

TEST_F(MkPackageTest, TheBuiltPackageOpensInTheResourceManagerAndRebuildsIdentically) {
    Write(Dir() / "data/greeting.txt", "hello");
    Write(Dir() / "texts.txt", "key|text.zh-Hans\nID_A|a\n");
    // The clip takes its name from the JSON's "name", so it is later looked up as "boom.ogg" and
    // not by the key "boom".
    Write(Dir() / "sounds.txt", "key|value\nboom|{\"name\":\"boom.ogg\",\"loop\":false}\n");
    // An absolute path, unlike the other sources, because the schema lies in the source tree and
    // not beside the description.
    const std::string schema = std::string(ORN_SOURCE_DIR) + "/framework/res/schema/orn_schema.sql";
    const std::string desc = Desc(R"({
      "files": [{"name": "greeting.txt", "file": "data/greeting.txt"}],
      "bundles": [{"name": "text.bundle", "assets": [
        {"name": "festring.txt", "kind": "text", "file": "texts.txt"},
        {"name": "home_preload_list.txt", "kind": "text", "text": ""}]}],
      "clips": {"bundle": "sound.bundle", "config": "sounds.txt"},
      "database": ")" + schema + R"("})");
    // Writes to the place where the engine looks for its package, so the resource manager below
    // opens this very file.
    const std::string pkg = eng::Paths::packageArchivePath();
    ASSERT_EQ(Run({desc, pkg}), 0) << err.str();
    const std::string first = Read(pkg);
    // Another folder and another file name, so an output path that slipped into the bytes would
    // show as a difference.
    const fs::path again = fs::path(th().root()) / "again" / "skarn.pkg";
    ASSERT_EQ(Run({desc, again.string()}), 0) << err.str();
    EXPECT_EQ(Read(again), first) << "the same sources give the same bytes";
    // The database built on the way is a working file beside the output and must be gone after the
    // run.
    EXPECT_FALSE(fs::exists(again.parent_path() / ".skarn-mkpackage-orn.db"));

    int zerr = 0;
    zip_t* z = zip_open(pkg.c_str(), ZIP_RDONLY, &zerr);
    ASSERT_NE(z, nullptr);
    // libzip returns the entry's index, or -1 when there is none, so zero or more means found.
    EXPECT_GE(zip_name_locate(z, "assets/orn.db", 0), 0);
    std::map<std::string, std::string> stored; // res name -> bytes
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        // Keeps the resources that the index should list. bundle_info.txt is that index and does
        // not list itself; orn.db lies outside assets/res/.
        if (!name.starts_with("assets/res/") || name == "assets/res/bundle_info.txt") continue;
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        // "assets/res/" has 11 characters, so "assets/res/greeting.txt" is stored as
        // "greeting.txt".
        stored[name.substr(11)] = bytes;
    }
    zip_close(z);

    orn::DownloadMgr dl;
    orn::DownloadMgrConfig dc;
    dl.Prepare(&dc);
    orn::ResMgr res(dl);
    res.Start();
    orn::ResMgrConfig c;
    c.loaderConf.cache_folder = th().root() + "/rescache";
    c.loaderConf.config_index_file = "bundle_info.txt";
    c.loaderConf.cache_stream_res = true;
    c.asset_map_stream_file = "asset_map.txt";
    c.bundle_map_stream_file = "bundle_map.txt";
    res.Prepare(&c);
    // The manager advances only when it is updated, so the wait drives it. An error ends the wait
    // too, and the assertion after it tells the two apart.
    ASSERT_TRUE(th().StepUntil(
        [&] {
            res.Update();
            return res.IsReady() || res.IsError();
        },
        1'000'000));
    ASSERT_TRUE(res.IsReady()) << res.Status();
    std::map<std::string, orn::FileStatus> listed;
    for (const orn::FileStatus& f : res.Loader().FsMgr().StreamFiles())
        listed[f.name] = f;
    // The five are greeting.txt, the two bundles, asset_map.txt and bundle_map.txt.
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed["greeting.txt"].length, 5);
    ASSERT_EQ(stored.size(), listed.size());
    for (const auto& [name, bytes] : stored) {
        // The index must give the checksum and the length of the bytes really stored, here
        // computed afresh from the archive.
        EXPECT_EQ(res.Loader().FsMgr().StreamChecksum(name), orn::Md5Hex(bytes)) << name;
        EXPECT_EQ(listed[name].length, static_cast<std::int32_t>(bytes.size())) << name;
    }
    for (const char* name : {"text.bundle", "sound.bundle", "asset_map.txt", "bundle_map.txt"})
        EXPECT_TRUE(listed.contains(name)) << name;
    EXPECT_EQ(res.IdxMap().GetBundle("festring.txt"), "text.bundle");
    EXPECT_EQ(res.IdxMap().GetBundle("boom.ogg"), "sound.bundle");

    std::map<std::string, std::string> got;
    // Declared outside the loop so that it is still alive when the listeners tied to it are
    // called.
    eng::Tracked target;
    for (const char* asset : {"festring.txt", "boom.ogg"}) {
        // Each answer is recorded as the error code, then a colon and the text, or ":clip" for a
        // sound. Thus "0:clip" means no error and an audio clip.
        res.GetAssetAsync(
            asset, orn::AssetLoadListener(
                       &target, [&](const std::string& n, const std::shared_ptr<orn::AssetRef>& h, int e) {
                           std::string what = std::to_string(e);
                           if (h && dynamic_cast<eng::TextAsset*>(h->Asset()))
                               what += ":" + dynamic_cast<eng::TextAsset*>(h->Asset())->text();
                           if (h && dynamic_cast<eng::AudioClip*>(h->Asset())) what += ":clip";
                           got[n] = what;
                       }));
    }
    ASSERT_TRUE(th().StepUntil(
        [&] {
            res.Update();
            return got.size() == 2;
        },
        1'000'000));
    EXPECT_EQ(got["festring.txt"], "0:key|text.zh-Hans\nID_A|a\n");
    EXPECT_EQ(got["boom.ogg"], "0:clip");
    // The resource manager was built on the download manager, so it is shut down first.
    res.Shutdown();
    dl.Shutdown();
}

TEST_F(MkPackageTest, TheShippedDescriptionBuilds) {
    const fs::path pkg = fs::path(th().root()) / "skarn.pkg";
    EXPECT_EQ(Run({std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg.string()}), 0) << err.str();
    EXPECT_GT(fs::file_size(pkg), 0u);
}

TEST(HostPackageTest, TheConfiguredPackageArchiveIsTheOneThePathsName) {
    const fs::path root =
        fs::temp_directory_path() /
        ("skarn-host-pkg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Without a configured archive the path falls back to package.zip under the root. With one,
    // the configured path is used with its ".." folded: build/../skarn.pkg becomes skarn.pkg.
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set);
        eng::HostConfig cfg;
        cfg.rootDir = root.string();
        cfg.fastClock = true;
        if (set) cfg.packageArchive = (root / "build" / ".." / "skarn.pkg").string();
        // The host lives for one round, so the next configuration starts with a host of its own.
        eng::Host host(cfg);
        const std::string want = set ? (root / "skarn.pkg").string() : (root / "package.zip").string();
        EXPECT_EQ(eng::Paths::packageArchivePath(), want);
        EXPECT_EQ(eng::Paths::streamingAssetsPath(), "jar:file://" + want + "!/assets");
    }
    // With an error code the removal does not throw, so a leftover folder cannot fail the test.
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
} // namespace skarn
