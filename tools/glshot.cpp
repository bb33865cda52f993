// glshot PATH[,FORMAT[,VIEW]] OUT.png [W H [MODE]]: opens a 3D file in a
// shown host window whose canvas is W x H pixels (640 x 480), sets the draw
// mode (4), paints once through OpenGL and writes the canvas's screen as a
// PNG. Status 1 when nothing loaded or OpenGL did not start (2: usage). For
// the tests only.

#include "shell/CommandLine.h"
#include "shell/FileTypeDetector.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"
#include "tools/ShownModel.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: glshot PATH[,FORMAT[,VIEW]] OUT.png [W H [MODE]]\n");
    return 2;
}

bool ParseInt(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5 && argc != 6)
        return Usage();
    int width = 640;
    int height = 480;
    int mode = DRAW_MODE_SHADED;
    if (argc >= 5 && (!ParseInt(argv[3], 1, 8000, width) || !ParseInt(argv[4], 1, 8000, height)))
        return Usage();
    if (argc == 6 && !ParseInt(argv[5], 0, 5, mode))
        return Usage();
    globalSettings.commandLineMode = 1;

    const FileArgument input = SplitFileArgument(argv[1]);
    const std::string& path = input.name;
    const FileType type = input.format ? ParseFormatKeyword(*input.format) : DetectFileType(path, false);
    if (type == FILE_TYPE_NONE)
        return 1;
    ViewKeyword view = VIEW_NONE;
    if (input.remainder && (view = ParseViewWord(*input.remainder)) == VIEW_NONE)
        return Usage();

    ShownModel shown(width, height);
    if (!shown.Open(path, type))
        return 1;
    if (view != VIEW_NONE)
        shown.document->SetViewOrientation(ViewMatrixFor(view));
    globalSettings.drawMode = mode;
    shown.Show();
    const DrawingSurface* screen = shown.Screen();
    if (!shown.Canvas()->context || !screen || screen->Width() != width || screen->Height() != height)
        return 1;

    // libpng itself: the program's writer embeds its markup in the pixels.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, argv[2], 0, screen->Bytes(), width * 3, nullptr)) {
        std::fprintf(stderr, "glshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
