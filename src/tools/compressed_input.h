// Compressed inputs of graph2metis: recognised by their magic bytes, decompressed in memory with
// zlib (gzip) and libzstd (zstd) when the build found them. Compiled into graph2metis and its
// fuzz target.
#pragma once

// How the bytes of an input are stored.
enum InputCompression {
    COMPRESSION_NONE,
    COMPRESSION_GZIP,
    COMPRESSION_ZSTD,
    COMPRESSION_XZ,    // recognised only, to name it
    COMPRESSION_BZIP2, // recognised only, to name it
};

// The compression whose magic bytes data[0 .. size) starts with, or COMPRESSION_NONE.
InputCompression detect_compression(const char *data, long long size);

// "gzip", "zstd", "xz", "bzip2" ("" for COMPRESSION_NONE).
const char *compression_name(InputCompression compression);

// What a decompression gives: the text in a buffer of its own (free it with free), or the
// problem, one line that names no file.
struct Decompressed {
    char *text = nullptr; // null when nothing was decompressed
    long long size = 0;
    bool ok = false;
    char problem[512] = "";
};

// Decompresses data[0 .. size), compressed as compression says, into at most limit bytes. A
// gzip input may hold several members one after the other (as cat of two .gz files gives) and
// may end in zero bytes of padding; a zstd input may hold several frames. Anything else after
// the compressed data, corrupt or truncated data, a text beyond limit, a compression that this
// build cannot read (naming the Debian package it needs) and a failed allocation are problems;
// on a problem nothing is held.
Decompressed
decompress(const char *data, long long size, InputCompression compression, long long limit);
