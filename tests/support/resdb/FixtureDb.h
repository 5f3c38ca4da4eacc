#pragma once
// Test fixtures for the local database: a temporary directory removed on destruction, and an orn.db built in
// it from the committed schema script.
#include <filesystem>
#include <string>

namespace orn_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// The committed schema script.
std::string SchemaPath();

// Builds `name` in `dir` from the schema script; gives its path, or an empty string (with `err`) on failure.
std::string BuildFixtureDb(const std::filesystem::path& dir, std::string& err,
                           const std::string& name = "orn.db");

} // namespace orn_test
