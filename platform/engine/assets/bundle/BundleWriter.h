#pragma once
// Writes bundle files: assets in order, each stored as entry "a/<index>" with its kind, and a manifest
// built from them. SetManifest and AddEntry write exactly what they are given (hostile bundles in tests).
// No host needed; any thread for a writer the caller owns.
#include <string>
#include <utility>
#include <vector>

namespace eng {

class BundleWriter {
public:
    BundleWriter& Add(std::string name, std::string kind, std::string payload);
    // Replaces the generated manifest text.
    BundleWriter& SetManifest(std::string text);
    // An extra raw entry (not named by the generated manifest).
    BundleWriter& AddEntry(std::string entry, std::string bytes);
    BundleWriter& SetCompress(bool deflate) {
        deflate_ = deflate;
        return *this;
    }

    std::string ManifestText() const;
    // False with `error` set when the file cannot be written.
    bool Write(const std::string& path, std::string* error = nullptr) const;
    // The archive's bytes; empty with `error` set on failure.
    std::string Bytes(std::string* error = nullptr) const;

private:
    struct Asset {
        std::string name, kind, payload;
    };
    std::vector<Asset> assets_;
    std::vector<std::pair<std::string, std::string>> raw_;
    std::string manifest_;
    bool manifestSet_ = false;
    bool deflate_ = false;
};

} // namespace eng
