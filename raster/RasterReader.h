#pragma once

#include "raster/RasterImage.h"
#include "shell/FileReader.h"

#include <memory>
#include <string>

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

    // The images of the file in file order (frames, pages); null when none.
    std::unique_ptr<RasterImage[]> images;
    int imageCount = 0;

protected:
    // Frame step 1: a clear log, no images, state READER_OK.
    void BeginLoad();
    // Frame step 5: frees the parse buffer, rebuilds the markup of each image
    // from its pixel low bits (when the format can carry it), last to first,
    // and reports the end of the load.
    void FinishLoad(bool extractMarkup);

private:
    int capacity_ = 0;
};

// A new reader for a raster file type: 17 bitmaps, 19 GIF, 20 JPEG, 21 PCX,
// 22 PNG, 24 TIFF, 25 XPM; null for any other type.
std::unique_ptr<RasterReader> CreateRasterReader(FileType type);
