/*
 * Builds the C text one image row at a time and writes each row as a single string, so memory use
 * grows with the width and not with the height.
 */
#include "raster/CArrayWriter.h"

#include "raster/RasterWriter.h"

#include <cstdio>

void WriteCArray(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = image.width > 0 ? image.width : 0;
    const int h = image.height > 0 ? image.height : 0;

    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        file.PutString("COLORREF bitmap[");
        file.PutInt(h);
        file.PutString("][");
        file.PutInt(w);
        file.PutString("] =\n{\n");
        std::string line;
        for (int y = h - 1; y >= 0; --y) {
            line = "\t{";
            // Widened before multiplying, as the pixel index of a large image could overflow an
            // int.
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                // Also true at x = 0, so the first pixel starts on its own line below the brace.
                if (x % 4 == 0)
                    line += "\n\t\t";
                const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
                char text[32];
                std::snprintf(text, sizeof text, "RGB(%3d, %3d, %3d)", c.blue, c.green, c.red);
                line += text;
                if (x + 1 < w)
                    line += ", ";
            }
            line += "\n\t}";
            // Rows count down, so row 0 is the last one written and takes no comma.
            if (y > 0)
                line += ",";
            line += "\n";
            file.PutString(line);
        }
        file.PutString("};\n");
    });
}
