#pragma once

// The one way into libtiff for the TIFF reader and writer: each handle gets
// its own error and warning handlers. The error handler records the first
// message in the bridge and returns (nothing is thrown through libtiff);
// callers check each call's result and bridge.failed. Warnings go to a
// reader's log.

#include <cstdio>
#include <memory>
#include <string>

#include <tiffio.h>

// The libtiff calls the reader and writer make. libtiff is loaded by the
// first TIFF a run opens: linked in, it and the codec libraries it pulls in
// would be mapped by every run.
#define VANTORIC_TIFF_CALLS(CALL)                                                                         \
    CALL(TIFFClose)                                                                                       \
    CALL(TIFFErrorExtR)                                                                                   \
    CALL(TIFFFdOpenExt)                                                                                   \
    CALL(TIFFFileName)                                                                                    \
    CALL(TIFFFileno)                                                                                      \
    CALL(TIFFGetField)                                                                                    \
    CALL(TIFFGetFieldDefaulted)                                                                           \
    CALL(TIFFIsTiled)                                                                                     \
    CALL(TIFFOpenExt)                                                                                     \
    CALL(TIFFOpenOptionsAlloc)                                                                            \
    CALL(TIFFOpenOptionsFree)                                                                             \
    CALL(TIFFOpenOptionsSetErrorHandlerExtR)                                                              \
    CALL(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                             \
    CALL(TIFFOpenOptionsSetWarningHandlerExtR)                                                            \
    CALL(TIFFRGBAImageBegin)                                                                              \
    CALL(TIFFRGBAImageEnd)                                                                                \
    CALL(TIFFRGBAImageGet)                                                                                \
    CALL(TIFFReadDirectory)                                                                               \
    CALL(TIFFSetField)                                                                                    \
    CALL(TIFFWriteRawStrip)

struct TiffLibrary {
#define VANTORIC_TIFF_POINTER(name) decltype(&::name) name = nullptr;
    VANTORIC_TIFF_CALLS(VANTORIC_TIFF_POINTER)
#undef VANTORIC_TIFF_POINTER
};

// The library by the name dlopen takes, with every call found; null, with
// the reason in error, when it cannot be loaded or lacks a call.
std::unique_ptr<TiffLibrary> OpenTiffLibrary(const std::string& name, std::string& error);

// The calls of the library the opens below load. Only for a handle they gave.
const TiffLibrary& Tiff();

class Reader;

struct TiffBridge {
    bool failed = false;
    // The first error's text.
    char message[1024] = {};
    // Where warnings go; null drops them.
    Reader* warnings = nullptr;
};

// TIFFOpen with the bridge's handlers ("r", "w" and the other libtiff
// modes). Null when the file cannot be opened or libtiff cannot be loaded;
// bridge.failed is then set and the message says why. The bridge must outlive the handle. A file opened
// for reading joins the run's InputFileRecord.
TIFF* TiffBridgeOpen(const std::string& path, const char* mode, TiffBridge& bridge);

// The same on a file its owner has opened (an output file): libtiff works on
// a duplicate of its descriptor, which TIFFClose closes, and the file itself
// stays with the owner, unbuffered writes having reached it.
TIFF* TiffBridgeOpenFile(std::FILE* file, const std::string& path, const char* mode, TiffBridge& bridge);

// Records an error of our own in the bridge as libtiff's handler would.
void TiffBridgeFail(TiffBridge& bridge, const char* text);
