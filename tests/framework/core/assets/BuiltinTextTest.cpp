/*
 * Tests the loading of text resources by writing real files under the engine's data path and
 * asking BuiltinText for them. Names are relative to the resources folder, and a single text is
 * named without its extension. The helper below has to finish a file before the lookup that
 * follows it.
 */
#include "framework/core/assets/BuiltinText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/app/Paths.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn {
namespace {

using BuiltinTextTest = testing::CoreFixture;

// An ofstream does not create folders, so they are made first. The stream is a temporary that
// closes at the end of its statement.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST_F(BuiltinTextTest, FolderLoadGivesTxtFilesInNameOrder) {
    const std::filesystem::path dir = std::filesystem::path(eng::Paths::dataPath()) / "resources" / "certs";
    Write(dir / "b.txt", "second");
    Write(dir / "a.txt", "first");
    Write(dir / "c.pem", "not a txt");
    Write(dir / "sub" / "d.txt", "not directly in the folder");
    // One byte over the limit, so it is left out although its name and place would qualify.
    Write(dir / "big.txt", std::string(BuiltinText::MAX_BYTES + 1, 'x'));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), BuiltinText::LoadFolder("certs"));
    EXPECT_TRUE(BuiltinText::LoadFolder("nothing_here").empty());
    // Even a path that starts in an existing folder is refused when it climbs out again.
    for (const char* bad : {"../certs", "/etc", "", "certs/.."}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(BuiltinText::LoadFolder(bad).empty());
    }
}

TEST_F(BuiltinTextTest, ExistsLooksWithoutLoadingOrLogging) {
    Write(std::filesystem::path(eng::Paths::dataPath()) / "resources" / "deploy" / "settings.txt", "k=v\n");
    EXPECT_TRUE(BuiltinText::Exists("deploy/settings"));
    EXPECT_TRUE(BuiltinText::Exists("config_pfb/gui_layer_config")); // the repository's copy
    EXPECT_FALSE(BuiltinText::Exists("config"));
    EXPECT_EQ(0, th().CountLines(eng::LogKind::Warning));
}

} // namespace
} // namespace orn
