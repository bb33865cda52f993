#include "raster/XpmWriter.h"

#include "shell/RasterSize.h"
#include "raster/RasterWriter.h"
#include "raster/XpmPalette.h"
#include "shell/ErrorReport.h"
#include "shell/Numeric.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// The code alphabet: 29 signs, the digits, the small and the capital letters.
constexpr char ALPHABET[] =
    " .,`-_~^=+:;/![]()<>{}*#%@$&?"
    "0123456789"
    "abcdefghijklmnopqrstuvwxyz"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint32_t BASE = sizeof ALPHABET - 1;
static_assert(BASE == 91, "91 code characters");

// "%02X" of each channel, without a formatted print per colour.
constexpr char UPPER_HEX[] = "0123456789ABCDEF";

struct FormTexts {
    const char* head;
    const char* colors;
    const char* pixels;
    const char* end;
};

// No comment between the values, the colours and the pixels: PIL's reader
// takes the lines after the values line as they come.
constexpr FormTexts C_FORM = {
    "/* XPM */\nstatic char* image_Xpm[] = {\n/* width height ncolors chars_per_pixel */\n\"",
    ",\n",
    "",
    "\n};\n",
};

constexpr FormTexts LIST_FORM = {
    "# XPM\nimage_Xpm = [\n# width height ncolors chars_per_pixel\n\"",
    ",\n# colors\n",
    "# pixels\n",
    "\n]\n",
};

void AppendCode(std::string& out, uint32_t number, int charsPerPixel)
{
    // Most significant digit first, so fill from the right.
    const size_t start = out.size();
    out.append(static_cast<size_t>(charsPerPixel), ALPHABET[0]);
    for (size_t i = out.size(); i > start && number > 0; --i) {
        out[i - 1] = ALPHABET[number % BASE];
        number /= BASE;
    }
}

}  // namespace

int XpmCharsPerPixel(uint32_t colorCount)
{
    // A single colour (or none) still takes one character: readers refuse a
    // pixmap of empty codes. ln 1 is 0 and ln 0 minus infinity besides.
    if (colorCount <= 1)
        return 1;
    return SaturateToInt(std::log(static_cast<double>(colorCount)) / std::log(static_cast<double>(BASE)) + 1.0 -
                         0.000000001);
}

std::string XpmColorCode(uint32_t number, int charsPerPixel)
{
    std::string code;
    AppendCode(code, number, charsPerPixel);
    return code;
}

void WriteXpm(const RasterImage& image, const std::string& path, ColorMode mode, int form)
{
    const FormTexts& texts = form == XPM_FORM_LIST ? LIST_FORM : C_FORM;
    const int w = image.width > 0 ? image.width : 0;
    const int h = image.height > 0 ? image.height : 0;

    try {
        XpmPalette palette;
        TextOutputFile file;
        WriteOutputFile(file, [&] {
            file.Open(path);
            file.PutString(texts.head);
            file.PrintInt2("%d %d ", w, h);

            // First pass: number the colours in the order they first occur,
            // keeping each pixel's number for the second.
            std::vector<RgbColor> row(static_cast<size_t>(w));
            // Every number is written before it is read: no zero fill.
            const std::unique_ptr<uint32_t[]> numbers = AllocatePixelsForOverwrite<uint32_t>(w, h);
            if (!numbers)
                throw std::bad_alloc();
            uint32_t* number = numbers.get();
            for (int y = 0; y < h; ++y) {
                WriterRow(image, y, mode, row.data());
                palette.AddRow(row.data(), w, number);
                number += w;
            }
            const uint32_t colors = palette.Count();
            const int chars = XpmCharsPerPixel(colors);
            file.PrintInt2("%d %d\"", static_cast<int>(colors), chars);
            file.PutString(texts.colors);

            // Colour lines, the most recently added first.
            std::string line;
            for (const XpmPalette::Entry* e = palette.Newest(); e; e = XpmPalette::Older(*e)) {
                line = "\"";
                AppendCode(line, e->number, chars);
                line += " c #";
                for (uint8_t v : {e->key.red, e->key.green, e->key.blue}) {
                    line += UPPER_HEX[v >> 4];
                    line += UPPER_HEX[v & 15];
                }
                line += "\",\n";
                file.PutString(line);
            }
            file.PutString(texts.pixels);

            // Second pass: the rows as strings of codes.
            number = numbers.get();
            for (int y = 0; y < h; ++y) {
                line = "\"";
                for (int x = 0; x < w; ++x)
                    AppendCode(line, *number++, chars);
                line += y + 1 < h ? "\",\n" : "\"";
                file.PutString(line);
            }
            file.PutString(texts.end);
        });
    } catch (const std::bad_alloc&) {
        ShowError("Not enough memory!");
    }
}
