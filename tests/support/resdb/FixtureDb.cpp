/*
 * Gives tests a directory of their own on disk and builds a database file there by running the
 * schema script through the shipped builder.
 */
#include "tests/support/resdb/FixtureDb.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "framework/res/db/DbBuilder.h"

namespace orn_test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orn-db-XXXXXX").string();
    // mkdtemp writes the generated name over the X's, so it needs a writable buffer that ends in a
    // null character.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path = buf.data();
}

TempDir::~TempDir() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string SchemaPath() {
    return ORN_DB_SCHEMA_PATH;
}

std::string BuildFixtureDb(const std::filesystem::path& dir, std::string& err, const std::string& name) {
    const std::string out = (dir / name).string();
    if (!orn::BuildDatabaseFromFile(SchemaPath(), out, err)) return {};
    return out;
}

} // namespace orn_test
