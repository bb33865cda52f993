#pragma once

#include "shell/RasterImage.h"
#include "shell/FileReader.h"

#include <memory>
#include <string>

// The messages the raster readers share, as they are shown.
inline constexpr const char* RASTER_ILLEGAL = "Illegal information in an image!";
inline constexpr const char* RASTER_UNSUPPORTED = "Legal information in an image that isn't supported yet.";
inline constexpr const char* RASTER_NO_MEMORY = "Not enough memory for parsing!";
inline constexpr const char* RASTER_END_OF_FILE = "Unexpected end of file!";

// What ended a raster decode. RasterReader::ReportFailure turns a kind into
// the message shown; the silent kinds show nothing.
enum class RasterFailure {
    None,
    NotBitmap,      // "File is not a valid bitmap file!"
    NotGif,         // "File is not a valid GIF file!"
    BadGifVersion,  // "Bad GIF version!"
    Illegal,        // RASTER_ILLEGAL
    Unsupported,    // RASTER_UNSUPPORTED
    NoMemory,       // RASTER_NO_MEMORY
    EndOfFile,      // RASTER_END_OF_FILE
    Library,        // the library's own text, kept by LibraryFailure
    Unrecognised,   // silent: the file does not start as the format does
    BadData,        // silent: compressed data that cannot be decoded; the frames before it stay
    Stopped,        // silent: a stop request, reported by the progress report
    TooLarge,       // silent: above the bound of a bounded load, which the format cannot reduce
    Reported,       // silent: the file reader has shown why the file could not be read
    // Not a failure: the data end where a code begins, which shows
    // RASTER_END_OF_FILE as a warning, and the image decoded so far stands.
    CutShort,
};

// True when maxSide is above 0 and either side exceeds it.
inline bool ExceedsSide(int64_t width, int64_t height, int64_t maxSide)
{
    return maxSide > 0 && (width > maxSide || height > maxSide);
}

// How one format's load differs within the one load sequence.
struct RasterLoadSteps {
    // "Reading file... 0%" before the file is opened (the other formats show
    // their percentage from the start of the pixels).
    bool percentFirst = false;
    // The file is read whole into the parse buffer; libtiff opens TIFF itself.
    bool parseBuffer = true;
    // The markup comes back from the pixel low bits of every RGB image.
    bool markup = false;
    // A file in which no image was found is refused as illegal.
    bool imageRequired = false;
    // A decode that fails still reports the end of the load to the progress report.
    bool progressAfterFailedDecode = false;
    // Above 0, the parse buffer is a window of at most this many bytes of the
    // file at first: the decoder reads on from the file itself (ReadAt) or
    // moves the window on (RefillWindow) where it needs more.
    int64_t bufferLimit = 0;
};

// The reader that owns the images of one raster file. Its own decoder reads
// Windows and OS/2 bitmaps; the readers of the other raster formats derive
// from it and supply only their decoder.
//
// Load runs the same sequence for every format: a clear log and no images,
// the file opened (into the parse buffer), Detect and Decode into images
// (AppendImage), and then either the end of a good load (the parse buffer
// freed, the markup rebuilt from the pixels, the progress report forced) or
// the end of a failed one (no images, no buffer, the failure's message).
// Nothing is thrown out of it: errors during the load are never thrown.
class RasterReader : public FileReader {
public:
    RasterReader();  // a bitmap reader
    RasterReader(FileType type, const RasterLoadSteps& steps);
    ~RasterReader() override;

    bool Load(const std::string& path) final;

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

    // True when a bounded load must not deliver an image of this size as it is.
    bool ExceedsBound(int64_t width, int64_t height) const { return ExceedsSide(width, height, maxSide); }

    // True when the last load failed as RasterFailure::TooLarge.
    bool TooLarge() const { return tooLarge_; }

    // The images of the file in file order (frames, pages); null when none.
    std::unique_ptr<RasterImage[]> images;
    int imageCount = 0;

    // Above 0, a bounded load for a caller that shows one image small (the
    // texture loader): the BMP, JPEG, PCX, PNG and TIFF readers deliver the
    // first image only, at most maxSide pixels on either side. JPEG, PNG and
    // TIFF reduce a larger one while decoding it, holding no more than the
    // result and a row or strip of the file; a larger one they cannot reduce
    // so (BMP, PCX, a progressive JPEG, a TIFF page of vast strips) fails as
    // RasterFailure::TooLarge. 0 reads every image as it is.
    int maxSide = 0;

protected:
    // Checks that the file starts as the format does, before anything is
    // decoded; the cursor is at the start of the data.
    virtual RasterFailure Detect();
    // Decodes the file into images. Windows and OS/2 bitmaps ("BM"); the OS/2
    // array and icon kinds ("BA", "CI", "CP", "IC", "PT") hold no image.
    virtual RasterFailure Decode(const std::string& path);

    // RasterFailure::Library, with the library's text for the message.
    RasterFailure LibraryFailure(const std::string& text);

    // The one place a failure kind becomes the message shown, logged and
    // shown through Error (never thrown during a load): for the failure that
    // ends a load, and for damage that a decoder reports and reads on past.
    void ReportFailure(RasterFailure failure);

private:
    RasterLoadSteps steps_;
    bool tooLarge_ = false;
    std::string libraryText_;
    int capacity_ = 0;
};

// The parse buffer's reads for a decoder that reports a short file as
// RasterFailure::EndOfFile: false, with nothing shown, when too few bytes
// remain (the cursor is then unmoved).
bool TakeU8(FileReader& file, uint8_t& out);
bool TakeU16LE(FileReader& file, uint16_t& out);
bool Take32LE(FileReader& file, uint32_t& out);
