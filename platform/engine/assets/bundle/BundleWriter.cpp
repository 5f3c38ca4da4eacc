/*
 * Collects assets and raw entries, then packs them into a bundle ZIP in memory with libzip. Bytes
 * builds the archive around the text from ManifestText, and Write saves that result to a file.
 * Bundle rules such as name limits are not checked here, so the writer can also produce bundles
 * that the loader refuses.
 */
#include "platform/engine/assets/bundle/BundleWriter.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace eng {

BundleWriter& BundleWriter::Add(std::string name, std::string kind, std::string payload) {
    assets_.push_back({std::move(name), std::move(kind), std::move(payload)});
    return *this;
}

// The separate flag lets an empty text count as a set manifest.
BundleWriter& BundleWriter::SetManifest(std::string text) {
    manifest_ = std::move(text);
    manifestSet_ = true;
    return *this;
}

BundleWriter& BundleWriter::AddEntry(std::string entry, std::string bytes) {
    raw_.emplace_back(std::move(entry), std::move(bytes));
    return *this;
}

// Asset i is listed as entry "a/i", so the second asset is "a/1"; Bytes must number its payloads
// the same way. Raw entries are not listed, and invalid UTF-8 is replaced instead of throwing.
std::string BundleWriter::ManifestText() const {
    if (manifestSet_) return manifest_;
    nlohmann::json m = {{"format", "eng-bundle"}, {"version", 1}, {"assets", nlohmann::json::array()}};
    for (std::size_t i = 0; i < assets_.size(); ++i)
        m["assets"].push_back(
            {{"name", assets_[i].name}, {"kind", assets_[i].kind}, {"entry", "a/" + std::to_string(i)}});
    return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string BundleWriter::Bytes(std::string* error) const {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* za = out ? zip_open_from_source(out, ZIP_TRUNCATE, &ze) : nullptr;
    if (za == nullptr) {
        if (error) *error = zip_error_strerror(&ze);
        if (out) zip_source_free(out);
        zip_error_fini(&ze);
        return {};
    }
    zip_error_fini(&ze);
    // zip_close releases the archive's reference to the source, so this extra one keeps the
    // finished bytes readable afterwards.
    zip_source_keep(out);
    const std::string manifest = ManifestText();
    // libzip reads these buffers without copying them, as late as zip_close, so the manifest and
    // payloads must stay alive and unchanged until then.
    std::vector<std::pair<std::string, const std::string*>> files;
    files.emplace_back("manifest.json", &manifest);
    for (std::size_t i = 0; i < assets_.size(); ++i)
        files.emplace_back("a/" + std::to_string(i), &assets_[i].payload);
    for (const auto& [n, b] : raw_)
        files.emplace_back(n, &b);
    bool ok = true;
    for (const auto& [n, b] : files) {
        zip_source_t* s = zip_source_buffer(za, b->data(), b->size(), 0);
        // Without the overwrite flag a duplicate name fails, for example a raw entry "a/0" beside
        // a first asset. On success the archive owns the source; on failure it must be freed here.
        zip_int64_t idx = s ? zip_file_add(za, n.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s) zip_source_free(s);
            ok = false;
            break;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), deflate_ ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0);
        // One fixed entry time: equal contents give equal bundle bytes (reproducible packages).
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 1577836800, 0);
    }
    if (!ok || zip_close(za) != 0) {
        // The message belongs to the archive, so it is copied before zip_discard.
        if (error) *error = zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        return {};
    }
    std::string bytes;
    zip_stat_t st;
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        zip_int64_t n = zip_source_read(out, bytes.data(), bytes.size());
        zip_source_close(out);
        if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) bytes.clear();
    }
    zip_source_free(out);
    // Empty can stand for failure because a finished archive holds at least the manifest entry.
    if (bytes.empty() && error) *error = "archive could not be read back";
    return bytes;
}

bool BundleWriter::Write(const std::string& path, std::string* error) const {
    std::string bytes = Bytes(error);
    if (bytes.empty()) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered data, so the check below also catches late write errors.
    f.close();
    if (!f) {
        if (error) *error = "cannot write " + path;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace eng
