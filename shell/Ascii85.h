#pragma once

#include "shell/OutputFile.h"

#include <cstddef>
#include <cstdint>

// Writes the bytes ASCII85-encoded, without line breaks: "z" for a group of
// four zero bytes, and a last partial group of k bytes as k + 1 characters.
void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes);
