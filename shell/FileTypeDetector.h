#pragma once

#include "shell/FileTypes.h"

#include <string>

// Detection reads at most this much of a file, whatever its size.
constexpr int DETECTION_BYTES = 102400;

// The type of a file found from its content: the first of a fixed sequence of
// signature tests that passes, else plain text (6) or binary (1). 0 when the
// file cannot be opened or read; unless quiet, the reason has been shown.
FileType DetectFileType(const std::string& path, bool quiet);

// "a" to "z" upper-cased, every other byte as it is.
inline char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper-cases "a" to "z" in place, nothing else; a null text is left alone.
void UpperCase(char* text);
