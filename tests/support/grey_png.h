#pragma once
// Black 8-bit grey PNG files of any size, made in a moment: rows of zeros deflate about a
// thousand to one, so a few hundred kilobytes hold an image of gigabytes. The stream can also
// go on past the rows the header gives, as a damaged or hostile file's does.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

namespace detail {

inline void PutBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

inline void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutBigEndian32(png, static_cast<std::uint32_t>(
                            ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The bytes a decoder inflates for the image: each row of each pass is a filter byte and
// one byte a pixel (Adam7 passes when interlaced).
inline std::uint64_t RowBytes(std::uint32_t width, std::uint32_t height, bool interlaced) {
    if (!interlaced) return (static_cast<std::uint64_t>(width) + 1) * height;
    const std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const std::uint32_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint64_t columns = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
        const std::uint64_t rows = height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
        if (columns > 0) total += rows * (columns + 1);
    }
    return total;
}

}  // namespace detail

// A black grey image of width x height whose compressed stream inflates to `extraBytes` more
// than its rows.
inline std::string BlackGreyPng(std::uint32_t width, std::uint32_t height, bool interlaced = false,
                                std::uint64_t extraBytes = 0) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    detail::PutBigEndian32(header, width);
    detail::PutBigEndian32(header, height);
    header += std::string("\x08\x00\x00\x00", 4);  // 8 bits, grey, deflate, no filter
    header.push_back(interlaced ? '\x01' : '\x00');
    detail::PutChunk(png, "IHDR", header);

    z_stream stream{};
    // Runs of one byte only: as small as the best level for zeros, many times as fast.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    std::string data;
    for (std::uint64_t left = detail::RowBytes(width, height, interlaced) + extraBytes;;) {
        const auto now = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= now;
        stream.next_in = zeros.data();
        stream.avail_in = now;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (left == 0) break;
    }
    deflateEnd(&stream);
    detail::PutChunk(png, "IDAT", data);
    detail::PutChunk(png, "IEND", "");
    return png;
}

}  // namespace testsupport
