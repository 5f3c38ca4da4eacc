#pragma once
// Fixture builders for the resource loader's tests and benchmarks, over the shipped package writer: an
// installed-package ZIP with "assets/res/<name>" entries and a file index whose lines carry each file's MD5
// and length. A per-test cache folder is the test host's fresh root (or orn_test::TempDir of the database
// fixtures).
#include <string>
#include <utility>
#include <vector>

#include "framework/res/package/PackageWriter.h"

namespace orn_test {

struct PackageEntry {
    PackageEntry(std::string n, std::string b, bool z = false, bool deflate = false, std::string raw = {})
        : name(std::move(n)), bytes(std::move(b)), zlib(z), deflateZip(deflate), rawOverride(std::move(raw)) {
    }
    std::string name;        // under "assets/res/"
    std::string bytes;       // the file as the client uses it
    bool zlib = false;       // store the bytes as a zlib stream (the index's compressed flag)
    bool deflateZip = false; // ZIP-level compression of the entry (else stored)
    std::string rawOverride; // when set, the entry holds exactly these bytes (damaged streams and the like)
};

// Writes the archive; false when it cannot be written.
bool WritePackageZip(const std::string& zipPath, const std::vector<PackageEntry>& entries);

std::string Md5Of(const std::string& bytes);

// Index text: "name:<md5>|<length>|<true|false>\n" per file (the shipped writer's).
using IndexWriter = orn::PackageIndex;

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path); // "" when missing
bool Exists(const std::string& path);

} // namespace orn_test
