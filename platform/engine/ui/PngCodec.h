#pragma once
// PNG decode and encode on libpng, RGBA8 only. Decoded bytes are outside input:
// - input over PNG_MAX_INPUT_BYTES is refused before libpng sees it;
// - width and height are capped at PNG_MAX_SIDE, chunk memory at PNG_MAX_CHUNK_BYTES;
// - libpng errors are recovered in its error callback; on failure the outputs are untouched.
// Callable from any thread (no shared state).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eng {

inline constexpr std::size_t PNG_MAX_INPUT_BYTES = 8u * 1024u * 1024u;
inline constexpr std::uint32_t PNG_MAX_SIDE = 4096;
inline constexpr std::size_t PNG_MAX_CHUNK_BYTES = 8u * 1024u * 1024u;

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows top to bottom, 4 bytes a pixel
};

// True and `out` filled when `bytes` is a whole valid PNG within the caps.
bool DecodePng(std::span<const std::uint8_t> bytes, PngImage& out);

// One tEXt chunk: a keyword of 1 to 79 printable Latin-1 characters and its text (longer ones are cut there).
struct PngText {
    std::string key;
    std::string text;
};

// PNG bytes of an RGBA8 image (rows top to bottom) with `texts` as tEXt chunks before the image data; empty
// on a size mismatch or a keyword libpng refuses.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba,
                                    std::span<const PngText> texts = {});

} // namespace eng
