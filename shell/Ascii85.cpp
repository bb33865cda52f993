#include "shell/Ascii85.h"

#include <string>

void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    std::string text;
    text.reserve(n / 4 * 5 + 5);
    auto encode = [&](uint32_t v, size_t chars) {
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        text.append(digits, chars);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t v = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                           (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        if (v == 0)
            text += 'z';
        else
            encode(v, 5);
    }
    if (i < n) {
        // A last group of 1 to 3 bytes: padded with zeros, never "z".
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < n ? bytes[i + k] : 0u);
        encode(v, n - i + 1);
    }
    file.PutString(text);
}
