/*
 * Recognises compressed data by its leading bytes and unpacks gzip or zstd into one heap buffer
 * that grows up to a caller-given limit. decompress() ties a result to an Output and hands both to
 * the decoder for the format. Each decoder loops: ensure free room, decode into it, advance the
 * size, then test for the end or an error. Errors end in fail(), which drops the partial text, so
 * a result holds either a complete text or a message.
 */
#include "tools/compressed_input.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if GZIP_AVAILABLE
#include <zlib.h>
#endif
#if ZSTD_AVAILABLE
#include <zstd.h>
#include <zstd_errors.h>
#endif

namespace {

// The size test comes first so that memcmp never reads past a short input.
bool starts_with(const char *data, long long size, const char *magic, long long length) {
    return size >= length && memcmp(data, magic, (size_t)length) == 0;
}

const char GZIP_MAGIC[] = "\x1f\x8b";
const char ZSTD_MAGIC[] = "\x28\xb5\x2f\xfd";
// The last magic byte is zero, so strlen would stop short; callers pass the lengths as numbers
// instead.
const char XZ_MAGIC[] = "\xfd\x37\x7a\x58\x5a\x00";

// The buffer is released here, so a caller must leave its loop afterwards without writing through
// result.text. A message too long for problem is cut, not overrun.
__attribute__((format(printf, 2, 3))) void fail(Decompressed &result, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(result.problem, sizeof result.problem, format, args);
    va_end(args);
    free(result.text);
    result.text = nullptr;
    result.size = 0;
    result.ok = false;
}

// The growing output of a decompression, at most limit bytes.
struct Output {
    Decompressed &result;
    // Bytes allocated, while result.size counts the bytes filled; the free room is the difference.
    long long capacity = 0;
    long long limit;

    // Room for more output: false (with the problem set) when the limit is reached or the
    // allocation fails.
    bool grow(long long input_size) {
        if (result.size < capacity) {
            return true;
        }
        if (capacity >= limit) {
            fail(result,
                 "the decompressed input exceeds the %lld bytes of memory available to hold it",
                 limit);
            return false;
        }
        // A 10000-byte input starts at 65536 bytes, as 4 * 10000 is less, and then doubles to
        // 131072, 262144 and so on. The last step is cut to the limit.
        long long wanted = capacity == 0 ? std::max(1LL << 16, 4 * input_size) : 2 * capacity;
        wanted = std::min(wanted, limit);
        // The new pointer is kept apart because a failed realloc leaves the old block allocated,
        // and fail() still has to free it.
        char *grown = (char *)realloc(result.text, (size_t)wanted);
        if (grown == nullptr) {
            fail(result, "out of memory for the decompressed input (%lld bytes)", wanted);
            return false;
        }
        result.text = grown;
        capacity = wanted;
        return true;
    }
};

#if GZIP_AVAILABLE
// Whether the bytes data[0 .. size) after the last gzip member are padding: zero bytes only.
bool only_padding(const char *data, long long size) {
    return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

void inflate_gzip(const char *data, long long size, Output &out) {
    Decompressed &result = out.result;
    // zlib counts in 32-bit units: the input and the output are handed over in slices
    const long long slice = 1LL << 30;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    // Adding 16 to the window bits makes zlib expect a gzip header and check the gzip trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        fail(result, "out of memory for the gzip decompression");
        return;
    }
    long long consumed = 0;
    for (;;) {
        // consumed counts bytes handed to zlib, not bytes it has used; those still waiting are in
        // avail_in.
        if (stream.avail_in == 0 && consumed < size) {
            stream.next_in = (Bytef *)(data + consumed);
            stream.avail_in = (uInt)std::min(slice, size - consumed);
            consumed += stream.avail_in;
        }
        if (!out.grow(size)) {
            break;
        }
        stream.next_out = (Bytef *)(result.text + result.size);
        stream.avail_out = (uInt)std::min(slice, out.capacity - result.size);
        const uInt room = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        result.size += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            // Unused bytes are those left in the slice plus those not yet handed over. With size
            // 100, all handed over and avail_in 20, rest is 20 and next points at data + 80.
            const long long rest = stream.avail_in + (size - consumed);
            const char *next = data + (size - rest);
            if (rest == 0 || only_padding(next, rest)) {
                result.ok = true;
                break;
            }
            if (!starts_with(next, rest, GZIP_MAGIC, 2)) {
                fail(result, "data after the end of the gzip stream (not another gzip member)");
                break;
            }
            // The reset leaves next_in and avail_in alone, so decoding goes on right behind the
            // finished member and its output is appended to the same text.
            inflateReset(&stream); // the next member
            continue;
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            fail(result, "corrupt gzip data (%s)",
                 stream.msg != nullptr ? stream.msg : "invalid data");
            break;
        }
        if (status == Z_MEM_ERROR) {
            fail(result, "out of memory for the gzip decompression");
            break;
        }
        // grow() has ensured output room, so a call without progress once all input is used can
        // only mean that the stream lacks its end.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == size) {
            fail(result, "the gzip data ends early: the file is truncated");
            break;
        }
    }
    // Runs after fail() has copied stream.msg into the result.
    inflateEnd(&stream);
}
#endif

#if ZSTD_AVAILABLE
void decompress_zstd(const char *data, long long size, Output &out) {
    Decompressed &result = out.result;
    ZSTD_DStream *stream = ZSTD_createDStream();
    if (stream == nullptr) {
        fail(result, "out of memory for the zstd decompression");
        return;
    }
    ZSTD_inBuffer in = {data, (size_t)size, 0};
    size_t hint = 0; // 0 once a frame is complete and flushed
    for (;;) {
        if (!out.grow(size)) {
            break;
        }
        // Rebuilt on each pass because grow() may have moved the buffer; starting at result.size
        // makes the decoder append.
        ZSTD_outBuffer output = {result.text, (size_t)out.capacity, (size_t)result.size};
        // Taken before the call overwrites hint. It tells foreign bytes after a complete frame
        // from an input that is bad from the start.
        const bool between_frames = hint == 0 && in.pos > 0;
        // Unlike the gzip loop, no reset is needed: the decoder starts the next frame by itself.
        hint = ZSTD_decompressStream(stream, &output, &in);
        result.size = (long long)output.pos;
        if (ZSTD_isError(hint)) {
            if (between_frames && ZSTD_getErrorCode(hint) == ZSTD_error_prefix_unknown) {
                fail(result, "data after the end of the zstd stream (not another zstd frame)");
            } else {
                fail(result, "corrupt zstd data (%s)", ZSTD_getErrorName(hint));
            }
            break;
        }
        // with room left in the output, the decoder has given all that its input holds
        if (in.pos == in.size && output.pos < output.size) {
            if (hint != 0) {
                fail(result, "the zstd data ends early: the file is truncated");
            } else {
                result.ok = true;
            }
            break;
        }
    }
    ZSTD_freeDStream(stream);
}
#endif

} // namespace

// Three letters could easily open a plain text, so bzip2 is accepted only with a valid digit and
// block magic as well. That takes 4 + 6 bytes, hence the minimum size of 10.
InputCompression detect_compression(const char *data, long long size) {
    if (starts_with(data, size, GZIP_MAGIC, 2)) {
        return COMPRESSION_GZIP;
    }
    if (starts_with(data, size, ZSTD_MAGIC, 4)) {
        return COMPRESSION_ZSTD;
    }
    if (starts_with(data, size, XZ_MAGIC, 6)) {
        return COMPRESSION_XZ;
    }
    // "BZh" and the block size digit 1 to 9, then the block magic (the digits of pi)
    if (starts_with(data, size, "BZh", 3) && size >= 10 && data[3] >= '1' && data[3] <= '9' &&
        (memcmp(data + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
         memcmp(data + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0)) {
        return COMPRESSION_BZIP2;
    }
    return COMPRESSION_NONE;
}

const char *compression_name(InputCompression compression) {
    switch (compression) {
    case COMPRESSION_GZIP:
        return "gzip";
    case COMPRESSION_ZSTD:
        return "zstd";
    case COMPRESSION_XZ:
        return "xz";
    case COMPRESSION_BZIP2:
        return "bzip2";
    case COMPRESSION_NONE:
        break;
    }
    return "";
}

Decompressed
decompress(const char *data, long long size, InputCompression compression, long long limit) {
    Decompressed result;
    // out refers to the local result, so whatever the decoders store or fail with is what gets
    // returned.
    Output out{result, 0, limit};
    switch (compression) {
    case COMPRESSION_GZIP:
#if GZIP_AVAILABLE
        inflate_gzip(data, size, out);
#else
        fail(result, "gzip-compressed, but this graph2metis was built without zlib: install the "
                     "Debian package zlib1g-dev and rebuild, or decompress the input first");
#endif
        break;
    case COMPRESSION_ZSTD:
#if ZSTD_AVAILABLE
        decompress_zstd(data, size, out);
#else
        fail(result, "zstd-compressed, but this graph2metis was built without libzstd: install the "
                     "Debian package libzstd-dev and rebuild, or decompress the input first");
#endif
        break;
    case COMPRESSION_XZ:
    case COMPRESSION_BZIP2:
        fail(result, "%s-compressed: decompress it first (graph2metis reads gzip and zstd)",
             compression_name(compression));
        break;
    case COMPRESSION_NONE:
        // Plain data is a problem here, so callers test detect_compression() first and use such
        // bytes directly.
        fail(result, "not compressed");
        break;
    }
    // without zlib or libzstd the data is not looked at
    (void)data;
    (void)size;
    (void)out;
    return result;
}
