#pragma once

// The one way into libtiff for the TIFF reader and writer: each handle gets
// its own error and warning handlers. The error handler records the first
// message in the bridge and returns (nothing is thrown through libtiff);
// callers check each call's result and bridge.failed. Warnings go to a
// reader's log.

#include <cstdio>
#include <string>

#include <tiffio.h>

class Reader;

struct TiffBridge {
    bool failed = false;
    // The first error's text.
    char message[1024] = {};
    // Where warnings go; null drops them.
    Reader* warnings = nullptr;
};

// TIFFOpen with the bridge's handlers ("r", "w" and the other libtiff
// modes). Null when the file cannot be opened; bridge.failed is then set and
// the message says why. The bridge must outlive the handle. A file opened
// for reading joins the run's InputFileRecord.
TIFF* TiffBridgeOpen(const std::string& path, const char* mode, TiffBridge& bridge);

// The same on a file its owner has opened (an output file): libtiff works on
// a duplicate of its descriptor, which TIFFClose closes, and the file itself
// stays with the owner, unbuffered writes having reached it.
TIFF* TiffBridgeOpenFile(std::FILE* file, const std::string& path, const char* mode, TiffBridge& bridge);

// Records an error of our own in the bridge as libtiff's handler would.
void TiffBridgeFail(TiffBridge& bridge, const char* text);
