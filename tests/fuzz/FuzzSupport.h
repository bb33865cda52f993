#pragma once

// What the fuzz targets share: inputs and outputs in memory-backed files
// (the readers take their ordinary open path, nothing touches the disk), the
// reader messages kept off the terminal, the checks that turn a broken
// invariant into a crash the fuzzer records, the raster round (load, export
// every image to BMP, read the BMP back and compare) and the model checks of
// the 3D readers.
//
// Each .cpp beside this header is one libFuzzer target; the header defines
// their LLVMFuzzerInitialize.

#include "model/ModelReader.h"
#include "raster/BmpWriter.h"
#include "raster/RasterReader.h"
#include "shell/RasterSize.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

// A file in memory, reached through /proc/self/fd like any path.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC))
    {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Replace(const uint8_t* data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0)
            Fail("ftruncate", __FILE__, __LINE__);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0)
                Fail("pwrite", __FILE__, __LINE__);
            done += static_cast<size_t>(n);
        }
    }
    void Clear() { Replace(nullptr, 0); }

    int64_t Size() const
    {
        struct stat info;
        return fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    }

    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// A folder of this process for the targets whose readers look for files
// beside their input, in memory where /dev/shm is; removed at exit.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vantoric-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file's content, replaced whole.
inline void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        Fail("cannot write a file of the temporary folder", __FILE__, __LINE__);
}

// Messages go to standard output in command-line mode, as on a real run;
// libFuzzer reports on standard error. VANTORIC_FUZZ_VERBOSE keeps them.
inline void SetUpProcess()
{
    globalSettings.commandLineMode = 1;
    if (!std::getenv("VANTORIC_FUZZ_VERBOSE") && !std::freopen("/dev/null", "w", stdout))
        Fail("freopen", __FILE__, __LINE__);
}

// The fuzzer's input in a memory file, replaced on every call; its path.
inline const std::string& InputPath(const uint8_t* data, size_t size)
{
    static MemoryFile input("vantoric-fuzz-input");
    input.Replace(data, size);
    return input.Path();
}

// Exporting is linear in the pixels; above this many the round is skipped so
// that one large (legal) image does not spend the fuzzer's time limit.
inline constexpr size_t EXPORT_PIXEL_BUDGET = size_t{1} << 18;

// An image that holds pixels, as every reader of images must leave it.
inline void CheckImage(const RasterImage& image)
{
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(RasterByteCount(image.width, image.height, 3).has_value());
    if (image.bits)
        FUZZ_CHECK(image.bitStride >= (image.width + 7) / 8);
}

// The loaded images as every raster reader must leave them. Some formats keep
// the frames read before a failure; the others leave no image.
inline void CheckImages(const RasterReader& reader, bool loaded, bool failureLeavesNoImages)
{
    FUZZ_CHECK(reader.imageCount >= 0);
    FUZZ_CHECK(reader.imageCount == 0 || reader.images != nullptr);
    // Loaded or not, the parse buffer is gone.
    FUZZ_CHECK(reader.buffer == nullptr);
    if (!loaded && failureLeavesNoImages)
        FUZZ_CHECK(reader.imageCount == 0);
    for (int i = 0; i < reader.imageCount; ++i) {
        const RasterImage& image = reader.images[i];
        if (image.pixels || image.bits)
            CheckImage(image);
    }
}

// Writes the image as BMP into the output file and reads it back: same size,
// and every pixel as the writer stores it.
inline void ExportRound(const RasterImage& image, MemoryFile& output, ColorMode mode)
{
    if (image.PixelCount() == 0 || image.PixelCount() > EXPORT_PIXEL_BUDGET)
        return;
    output.Clear();
    ResetErrorShown();
    WriteBmp(image, output.Path(), mode);
    if (ErrorWasShown())
        return;
    RasterReader back;
    const bool loaded = back.Load(output.Path());
    FUZZ_CHECK(loaded);
    FUZZ_CHECK(back.imageCount == 1);
    const RasterImage& copy = back.images[0];
    FUZZ_CHECK(copy.width == image.width && copy.height == image.height);
    FUZZ_CHECK(copy.pixels != nullptr);
    const size_t count = image.PixelCount();
    for (size_t i = 0; i < count; ++i) {
        const RgbColor want = WriterPixel(image, i, mode);
        const RgbColor got = copy.pixels[i];
        FUZZ_CHECK(want.red == got.red && want.green == got.green && want.blue == got.blue);
    }
}

// The raster round for one reader type: load the input from memory, check the
// images, export each of them (also those a failed load keeps).
template <typename Reader>
int FuzzRasterReader(const uint8_t* data, size_t size, bool failureLeavesNoImages)
{
    static MemoryFile output("vantoric-fuzz-output");
    Reader reader;
    const bool loaded = reader.Load(InputPath(data, size));
    CheckImages(reader, loaded, failureLeavesNoImages);
    // The size picks the colour mode, so all three conversions are explored.
    const ColorMode mode = static_cast<ColorMode>(size % 3);
    for (int i = 0; i < reader.imageCount; ++i)
        ExportRound(reader.images[i], output, mode);
    return 0;
}

// Every index of a loaded model points into its array. A triangle's normal
// may be -1: non-finite corners get none.
inline void CheckModel(const PolygonData& model)
{
    FUZZ_CHECK(model.materialCount >= 0 && model.materialCount <= model.materials.Count());
    FUZZ_CHECK(model.lineStyleCount >= 0 && model.lineStyleCount <= model.lineStyles.Count());
    for (const ModelObject& object : model.Objects()) {
        FUZZ_CHECK(object.vertexCount > 0 && object.vertexCount <= object.vertices.Count());
        FUZZ_CHECK(object.normalCount >= 0 && object.normalCount <= object.normals.Count());
        FUZZ_CHECK(object.texCoordCount >= 0 && object.texCoordCount <= object.texCoords.Count());
        FUZZ_CHECK(object.triangleCount >= 0 && object.triangleCount <= object.triangles.Count());
        FUZZ_CHECK(object.lineCount >= 0 && object.lineCount <= object.lines.Count());
        FUZZ_CHECK(object.material < model.materialCount);
        const bool textured = object.triangleTexCoords.Count() > 0;
        for (int i = 0; i < object.triangleCount; ++i) {
            const Triangle& t = object.triangles[i];
            for (int k = 0; k < 3; ++k) {
                FUZZ_CHECK(t.Vertex(k) >= 0 && t.Vertex(k) < object.vertexCount);
                FUZZ_CHECK(t.Normal(k) >= -1 && t.Normal(k) < object.normalCount);
            }
            FUZZ_CHECK(t.v0 != t.v1 && t.v1 != t.v2 && t.v0 != t.v2);
            if (textured) {
                FUZZ_CHECK(i < object.triangleTexCoords.Count());
                for (int k = 0; k < 3; ++k) {
                    const int tc = object.triangleTexCoords[i].TexCoord(k);
                    FUZZ_CHECK(tc >= -1 && tc < object.texCoordCount);
                }
            }
            if (i < object.triangleMaterials.Count())
                FUZZ_CHECK(object.triangleMaterials[i] >= -1 && object.triangleMaterials[i] < model.materialCount);
        }
        for (int i = 0; i < object.lineCount; ++i) {
            const PolyLine& line = object.lines[i];
            FUZZ_CHECK(line.lineStyle >= 0 && line.lineStyle < model.lineStyleCount);
            FUZZ_CHECK(line.pointCount >= 0 && line.pointCount <= line.points.Count());
            for (int j = 0; j < line.pointCount; ++j)
                FUZZ_CHECK(line.points[j] >= 0 && line.points[j] < object.vertexCount);
        }
    }
}

// The round of a 3D reader: load the input from memory, then the model as
// every load must leave it. A reader of the clearing kind keeps nothing
// after a failed load.
template <typename Reader>
int FuzzModelReader(const uint8_t* data, size_t size, bool failureClearsModel)
{
    Reader reader;
    const bool loaded = reader.Load(InputPath(data, size));
    FUZZ_CHECK(reader.buffer == nullptr);
    if (!loaded && failureClearsModel)
        FUZZ_CHECK(reader.model.Objects().IsEmpty());
    CheckModel(reader.model);
    return 0;
}

}  // namespace fuzz

// Each target is one source file that includes this header, so the set-up
// every target shares is defined here, once a program.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SetUpProcess();
    return 0;
}
