#include "raster/TextureLoader.h"

#include "raster/RasterReaderTable.h"
#include "shell/FileReader.h"
#include "shell/FileTypeDetector.h"

#include <vector>

namespace {

// The part after the last backslash, else after the last slash, else after
// the last colon; the whole name when it has none of them.
std::string BareName(const std::string& name)
{
    for (char separator : {'\\', '/', ':'}) {
        const size_t at = name.rfind(separator);
        if (at != std::string::npos)
            return name.substr(at + 1);
    }
    return name;
}

// Names written on Windows hold backslashes: each such candidate is also
// tried with slashes.
void AddCandidate(std::vector<std::string>& candidates, const std::string& path)
{
    candidates.push_back(path);
    if (path.find('\\') == std::string::npos)
        return;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    candidates.push_back(slashed);
}

// The bits past the width in each 1-bit row, which a reader may leave set.
void ClearRowPadding(RasterImage& image)
{
    if (image.width % 8 == 0)
        return;
    const uint8_t keep = static_cast<uint8_t>(0xFF00 >> (image.width % 8));
    const size_t last = static_cast<size_t>(image.width) / 8;
    for (int y = 0; y < image.height; ++y)
        image.bits[static_cast<size_t>(y) * static_cast<size_t>(image.bitStride) + last] &= keep;
}

bool IsTextureType(FileType type)
{
    return type == FILE_TYPE_BMP || type == FILE_TYPE_JPEG || type == FILE_TYPE_PCX || type == FILE_TYPE_PNG ||
           type == FILE_TYPE_TIFF;
}

}  // namespace

std::unique_ptr<RasterImage> LoadTexture(Reader& caller, const std::string& modelPath,
                                         const std::string& textureName, int maxSide)
{
    caller.ReportProgress(("Loading texture " + textureName + "...").c_str(), false);
    caller.AppendInfo("Texture: " + textureName);

    const std::string bare = BareName(textureName);
    const std::string directory = DirectoryOf(modelPath);
    std::vector<std::string> candidates;
    AddCandidate(candidates, textureName);
    AddCandidate(candidates, bare);
    AddCandidate(candidates, directory + textureName);
    AddCandidate(candidates, directory + bare);

    const std::string* found = nullptr;
    for (const std::string& candidate : candidates)
        if (CanOpenFile(candidate)) {
            found = &candidate;
            break;
        }
    if (!found) {
        caller.AppendInfo(" (can not find file)\r\n");
        return nullptr;
    }

    const FileType type = DetectFileType(*found, true);
    std::unique_ptr<RasterReader> reader = IsTextureType(type) ? CreateRasterReader(type) : nullptr;
    if (!reader) {
        caller.AppendInfo(" (unsupported format)");
        caller.AppendInfo("\r\n");
        return nullptr;
    }

    reader->quiet = 1;
    reader->maxSide = maxSide;
    std::unique_ptr<RasterImage> texture;
    if (reader->Load(*found) && reader->imageCount > 0) {
        // Taken from the reader, not copied: a bounded texture is held once.
        texture = std::make_unique<RasterImage>();
        RasterImage& first = reader->images[0];
        texture->width = first.width;
        texture->height = first.height;
        texture->pixels = std::move(first.pixels);
        if (!texture->pixels && first.bits) {
            texture->bits = std::move(first.bits);
            texture->bitStride = first.bitStride;
            ClearRowPadding(*texture);
        }
        texture->FlipRows();
    } else {
        caller.AppendInfo(reader->TooLarge() ? " (too large)" : " (can not load)");
    }
    caller.AppendInfo("\r\n");
    return texture;
}
