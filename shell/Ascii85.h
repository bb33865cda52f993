#pragma once

#include "shell/OutputFile.h"

#include <cstddef>
#include <cstdint>

// The most characters EncodeAscii85 makes of n bytes.
constexpr size_t Ascii85Capacity(size_t n)
{
    return n / 4 * 5 + 5;
}

// Encodes the bytes into text, which holds Ascii85Capacity(n) characters,
// and returns how many it wrote: "z" for a group of four zero bytes, and a
// last partial group of k bytes as k + 1 characters. Pieces whose lengths
// are multiples of four, encoded one after another, give the text of the
// whole.
size_t EncodeAscii85(size_t n, const uint8_t* bytes, char* text);

// Writes the bytes ASCII85-encoded, without line breaks.
void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes);
