#include "raster/PdfImageWriter.h"

#include "platform/PdfObjectTable.h"
#include "platform/ProgramName.h"
#include "shell/RasterSize.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"
#include "shell/LzwEncoder.h"
#include "shell/PostScriptProlog.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

namespace {


int Extent(int n)
{
    return n > 0 ? n : 0;
}

std::string Decimal(int64_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, n);
    return text;
}

// The image dictionary, the image and its data, then "showpage": the end
// that PostScript and EPS share. The partial file stays when memory runs out.
void WriteImagePart(TextOutputFile& file, const RasterImage& image, ColorMode mode)
{
    const int w = Extent(image.width);
    const int h = Extent(image.height);
    file.PutString("<<\n"
                   "    /ImageType 1\n"
                   "    /Width " + Decimal(w) + "\n"
                   "    /Height " + Decimal(h) + "\n"
                   "    /BitsPerComponent 8\n"
                   "    /Decode [0 1 0 1 0 1]\n"
                   "    /ImageMatrix [1 0 0 1 0 0]\n"
                   "    /DataSource currentfile /ASCII85Decode filter /LZWDecode filter\n"
                   ">>\n"
                   "image\n");
    // A row of colours is its red, green and blue bytes.
    const std::unique_ptr<RgbColor[]> row = AllocatePixels<RgbColor>(w, 1);
    LzwEncoder encoder(file);
    if (!row || !encoder.Ok()) {
        ShowError("Not enough memory!");
        return;
    }
    // Rows from the last one up: the identity image matrix puts the first
    // row of data at the bottom.
    for (int y = h - 1; y >= 0; --y) {
        WriterRow(image, y, mode, row.get());
        encoder.Put(reinterpret_cast<const uint8_t*>(row.get()), 3 * static_cast<size_t>(w));
    }
    encoder.Finish();
    file.PutString("~>\nshowpage\n");
}

void PutHeadLines(TextOutputFile& file, const char* firstLine, const RasterImage& image, bool boundingBox)
{
    file.PutString(firstLine);
    file.PutString("\n%%Creator:\t  ");
    file.PutString(PROGRAM_VERSION_TEXT);
    file.PutString("\n");
    if (boundingBox)
        file.PutString("%%BoundingBox:  0 0 " + Decimal(Extent(image.width)) + " " + Decimal(Extent(image.height)) +
                       "\n");
    file.PutString("%%EndComments\n"
                   "gsave\n"
                   "/DeviceRGB setcolorspace\n");
}

}  // namespace

void WritePdf(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = Extent(image.width);
    const int h = Extent(image.height);
    const std::string W = Decimal(w);
    const std::string H = Decimal(h);

    TextOutputFile file;
    WriteOutputFile(file, [&] {
        PdfObjectTable objects;
        for (int i = 1; i <= 10; ++i)
            objects.NewObject();
        auto begin = [&](int number) { return objects.Begin(number, static_cast<uint64_t>(file.Tell())); };

        file.Open(path);
        file.PutString("%PDF-1.0\n");
        file.PutString(begin(1) + "<<\n/Type /Catalog\n/Pages 3 0 R\n/Outlines 2 0 R\n>>\nendobj\n\n");
        file.PutString(begin(2) + "<<\n/Type /Outlines\n/Count 0\n>>\nendobj\n\n");
        file.PutString(begin(3) + "<<\n/Type /Pages\n/Count 1\n/Kids [4 0 R]\n>>\nendobj\n\n");
        file.PutString(begin(4) + "<<\n/Type /Page\n/Parent 3 0 R\n"
                                  "/Resources << /ProcSet 9 0 R /XObject << /Bitmap 5 0 R >> >>\n"
                                  "/MediaBox [0 0 " + W + " " + H + "]\n/Contents 7 0 R\n>>\nendobj\n\n");

        file.PutString(begin(5) + "<<\n/Type /XObject\n/Subtype /Image\n/Width " + W + "\n/Height " + H +
                       "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /ASCIIHexDecode\n/Length 6 0 R\n"
                       ">>\nstream\n");
        const int64_t streamStart = file.Tell();
        // Each row in upper-case hex, two digits a channel, and a line end.
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        std::vector<RgbColor> pixels(static_cast<size_t>(w));
        std::string row(6 * static_cast<size_t>(w) + 1, '\n');
        for (int y = 0; y < h; ++y) {
            WriterRow(image, y, mode, pixels.data());
            char* out = row.data();
            for (int x = 0; x < w; ++x) {
                for (const uint8_t channel : {pixels[x].red, pixels[x].green, pixels[x].blue}) {
                    *out++ = DIGITS[channel >> 4];
                    *out++ = DIGITS[channel & 15];
                }
            }
            file.PutString(row);
        }
        // No end-of-data marker: readers take the stream's end as the end.
        const int64_t streamLength = file.Tell() - streamStart;
        file.PutString("endstream\nendobj\n\n");
        file.PutString(begin(6) + Decimal(streamLength) + "\nendobj\n\n");

        file.PutString(begin(7) + "<< /Length 8 0 R >>\nstream\n");
        const int64_t contentStart = file.Tell();
        file.PutString(W + " 0 0 " + H + " 0 0 cm\n/Bitmap Do\n");
        const int64_t contentLength = file.Tell() - contentStart;
        file.PutString("endstream\nendobj\n\n");
        file.PutString(begin(8) + Decimal(contentLength) + "\nendobj\n\n");
        file.PutString(begin(9) + "[\n/PDF\n]\nendobj\n\n");
        file.PutString(begin(10) + "<<\n/Creator (" + PROGRAM_VERSION_TEXT + ")\n>>\nendobj\n\n");

        // The text file's CR LF line ends make every entry 20 bytes.
        const int64_t xref = file.Tell();
        file.PutString(objects.CrossReference("\n"));
        file.PutString("trailer\n<<\n/Size " + Decimal(objects.Size()) + "\n/Root 1 0 R\n/Info 10 0 R\n>>\n" +
                       PdfObjectTable::StartXref(static_cast<uint64_t>(xref)));
    });
}

void WritePostScript(const RasterImage& image, const std::string& path, ColorMode mode)
{
    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        PutHeadLines(file, "%!PS-Adobe-2.0 PSF-2.0", image, false);
        // Measure the printable area, turn the image when that suits the page
        // better, scale it to the largest size that fits, and centre it.
        file.PutString("/DwgX " + Decimal(Extent(image.width)) + " def\n"
                       "/DwgY " + Decimal(Extent(image.height)) + " def\n"
                       "clippath\n"
                       "pathbbox\n");
        file.PutString(POSTSCRIPT_FIT_TO_DEVICE);
        WriteImagePart(file, image, mode);
    });
}

void WriteEps(const RasterImage& image, const std::string& path, ColorMode mode)
{
    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        // The EPSF marker makes placing programs honour the bounding box.
        PutHeadLines(file, "%!PS-Adobe-2.0 EPSF-2.0", image, true);
        WriteImagePart(file, image, mode);
    });
}
