#include "shell/Ascii85.h"

#include <memory>
#include <string_view>

namespace {

// The five digits of v, most significant first.
void PutDigits(uint32_t v, char* digits)
{
    for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<char>('!' + v % 85);
        v /= 85;
    }
}

}  // namespace

size_t EncodeAscii85(size_t n, const uint8_t* bytes, char* text)
{
    char* out = text;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t v = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                           (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        if (v == 0) {
            *out++ = 'z';
            continue;
        }
        // Split at 85 squared, the two halves' digits come from short
        // chains of divisions that run side by side rather than one of four.
        const uint32_t high = v / (85 * 85);
        const uint32_t low = v % (85 * 85);
        const uint32_t top = high / 85;
        out[0] = static_cast<char>('!' + top / 85);
        out[1] = static_cast<char>('!' + top % 85);
        out[2] = static_cast<char>('!' + high % 85);
        out[3] = static_cast<char>('!' + low / 85);
        out[4] = static_cast<char>('!' + low % 85);
        out += 5;
    }
    if (i < n) {
        // A last group of 1 to 3 bytes: padded with zeros, never "z".
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < n ? bytes[i + k] : 0u);
        char digits[5];
        PutDigits(v, digits);
        for (size_t k = 0; k < n - i + 1; ++k)
            *out++ = digits[k];
    }
    return static_cast<size_t>(out - text);
}

void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    const std::unique_ptr<char[]> text(new char[Ascii85Capacity(n)]);
    file.PutString(std::string_view(text.get(), EncodeAscii85(n, bytes, text.get())));
}
