/*
 * Converts between PNG bytes in memory and RGBA8 pixels through libpng. The public functions check
 * the arguments, create the libpng structs and own the buffers; the inner DecodeInto and
 * EncodeInto make the calls that can fail. An error jumps back to the setjmp there and becomes a
 * false return, so the outer function frees the structs and buffers on one path for success and
 * failure.
 */
#include "platform/engine/ui/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace eng {

namespace {

// Read cursor over the input. pos never passes data.size(), which keeps the subtraction in ReadFn
// from wrapping.
struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
};

void ReadFn(png_structp png, png_bytep dst, png_size_t len) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // At position 90 of 100 bytes a request for 12 fails, as 12 > 10. png_error does not return,
    // so the copy is not reached.
    if (len > r->data.size() - r->pos) {
        png_error(png, "truncated");
    }
    std::memcpy(dst, r->data.data() + r->pos, len);
    r->pos += len;
}

// libpng requires that an error callback does not return; the jump lands in the setjmp of
// DecodeInto or EncodeInto.
void ErrorFn(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void WarnFn(png_structp, png_const_charp) {}

void WriteFn(png_structp png, png_bytep src, png_size_t len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), src, src + len);
}
// Bytes go straight to the vector, so there is nothing to flush. A null callback would select
// libpng's default, which treats the io pointer as a FILE.
void FlushFn(png_structp) {}

// Runs the libpng calls that may longjmp; no C++ object with a destructor lives in this frame.
bool DecodeInto(png_structp png, png_infop info, Reader* reader, PngImage* result,
                std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, reader, ReadFn);
    // The limits must be in place before png_read_info parses the header. At 4096 a side the pixel
    // buffer stays at or below 64 MiB.
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_set_chunk_malloc_max(png, PNG_MAX_CHUNK_BYTES);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, color = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &color, nullptr, nullptr, nullptr);
    // The steps below bring each colour type to 8-bit RGBA. They test the depth and colour type
    // stored in the file, which requesting a transform does not change.
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (color == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Opaque alpha is added only if the file has neither an alpha channel nor a tRNS chunk,
    // otherwise alpha already comes from there.
    if (!(color & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below assume 4 bytes a pixel, so 3 pixels must give 12 bytes. Any other row
    // size would make libpng write past a row or leave gaps.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4u) {
        return false;
    }
    result->width = static_cast<int>(w);
    result->height = static_cast<int>(h);
    result->rgba.resize(static_cast<std::size_t>(w) * h * 4u);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) {
        (*rows)[y] = result->rgba.data() + static_cast<std::size_t>(y) * w * 4u;
    }
    png_read_image(png, rows->data());
    // Reads on to the end chunk, so a file cut off after its pixels also fails.
    png_read_end(png, nullptr);
    return true;
}

bool EncodeInto(png_structp png, png_infop info, int width, int height, std::vector<std::uint8_t>* out,
                std::vector<png_bytep>* rows, std::vector<png_text>* texts) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // The texts must be set before png_write_info, which writes them ahead of the image data.
    if (!texts->empty()) png_set_text(png, info, texts->data(), static_cast<int>(texts->size()));
    png_set_write_fn(png, out, WriteFn, FlushFn);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(std::span<const std::uint8_t> bytes, PngImage& out) {
    // The length is tested before the signature, because png_sig_cmp reads 8 bytes.
    if (bytes.size() > PNG_MAX_INPUT_BYTES || bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarnFn);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{bytes, 0};
    // Decoding fills a local image, and `out` is replaced only after success.
    PngImage result;
    std::vector<png_bytep> rows;
    bool ok = DecodeInto(png, info, &reader, &result, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok || result.width <= 0 || result.height <= 0) {
        return false;
    }
    out = std::move(result);
    return true;
}

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba,
                                    std::span<const PngText> texts) {
    // The sign tests come first, so the casts to size_t cannot turn a negative side into a huge
    // one. A 2 by 3 image needs exactly 24 bytes.
    if (width <= 0 || height <= 0 || width > static_cast<int>(PNG_MAX_SIDE) ||
        height > static_cast<int>(PNG_MAX_SIDE) ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        return {};
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarnFn);
    if (png == nullptr) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<std::uint8_t> out;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
            rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u);
    }
    // libpng keeps pointers into these until the write ends; a keyword is at most 79 characters.
    std::vector<std::string> keys;
    // The chunks hold pointers into these strings. Without the reserve a growing vector would move
    // them, and the pointers to short strings would dangle.
    keys.reserve(texts.size());
    std::vector<png_text> chunks;
    for (const PngText& t : texts) {
        if (t.key.empty()) continue;
        keys.push_back(t.key.substr(0, 79));
        png_text c{};
        c.compression = PNG_TEXT_COMPRESSION_NONE;
        c.key = const_cast<png_charp>(keys.back().c_str());
        c.text = const_cast<png_charp>(t.text.c_str());
        c.text_length = t.text.size();
        chunks.push_back(c);
    }
    bool ok = EncodeInto(png, info, width, height, &out, &rows, &chunks);
    png_destroy_write_struct(&png, &info);
    // After an error `out` may hold part of a file, so an empty result is returned instead.
    if (!ok) {
        return {};
    }
    return out;
}

} // namespace eng
