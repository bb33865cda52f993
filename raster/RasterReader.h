#pragma once

#include "raster/RasterImage.h"
#include "shell/FileReader.h"

#include <memory>
#include <string>

// The messages the raster readers share, as they are shown.
inline constexpr const char* RASTER_ILLEGAL = "Illegal information in an image!";
inline constexpr const char* RASTER_UNSUPPORTED = "Legal information in an image that isn't supported yet.";
inline constexpr const char* RASTER_NO_MEMORY = "Not enough memory for parsing!";
inline constexpr const char* RASTER_END_OF_FILE = "Unexpected end of file!";

// The reader that owns the images of one raster file. Its own Load reads
// Windows and OS/2 bitmaps; the readers of the other raster formats derive
// from it and replace only Load.
//
// Every raster load follows one frame: BeginLoad, OpenBuffer, decode into
// images (AppendImage), then FinishLoad.
class RasterReader : public FileReader {
public:
    RasterReader();  // a bitmap reader
    explicit RasterReader(FileType type);
    ~RasterReader() override;

    // Windows and OS/2 bitmaps ("BM"); the OS/2 array and icon kinds ("BA",
    // "CI", "CP", "IC", "PT") load with no image.
    bool Load(const std::string& path) override;

    // Destroys every image and frees the array.
    void FreeImages();

    // Grows the array by one empty image, keeping the earlier ones in order,
    // and returns it; null when memory runs out. The growth moves the images:
    // pointers to earlier ones do not survive it.
    RasterImage* AppendImage();

    // ReportReadProgress for a decoder that cannot end the load on the spot
    // (a library callback, a scanner): true when a stop request was honoured
    // there, and so reported through Error, and the decoder must wind down.
    bool ReadProgressStopped();

    // The images of the file in file order (frames, pages); null when none.
    std::unique_ptr<RasterImage[]> images;
    int imageCount = 0;

protected:
    // Frame step 1: a clear log, no images, state READER_OK.
    void BeginLoad();
    // Frame steps 1 and 2 for a format decoded from the parse buffer:
    // BeginLoad, the percentage read from 0, and the whole file loaded.
    bool BeginBufferedLoad(const std::string& path);
    // Frame step 5: frees the parse buffer, rebuilds the markup of each image
    // from its pixel low bits (when the format can carry it), last to first,
    // and reports the end of the load.
    void FinishLoad(bool extractMarkup);
    // The end of a failed load that a library decoded: no images and no
    // buffer left, and the failure shown, never thrown, unless a stop
    // request has reported itself already. Returns false.
    bool AbandonLoad(const std::string& failure, bool reported);

private:
    int capacity_ = 0;
};

// A new reader for a raster file type: 17 bitmaps, 19 GIF, 20 JPEG, 21 PCX,
// 22 PNG, 24 TIFF, 25 XPM; null for any other type.
std::unique_ptr<RasterReader> CreateRasterReader(FileType type);
