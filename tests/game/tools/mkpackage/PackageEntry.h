#pragma once
// One entry of a built package archive, read whole; empty when the archive or the entry cannot be read.
#include <zip.h>

#include <string>

namespace skarn {

inline std::string ReadEntry(const std::string& archive, const char* entry) {
    int zerr = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &zerr);
    if (z == nullptr) return {};
    std::string bytes;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        bytes.resize(st.size);
        if (zip_file_t* f = zip_fopen(z, entry, 0)) {
            zip_fread(f, bytes.data(), bytes.size());
            zip_fclose(f);
        }
    }
    zip_close(z);
    return bytes;
}

} // namespace skarn
