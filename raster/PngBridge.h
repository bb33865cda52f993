#pragma once

// The one way into libpng for the PNG reader and writer: libpng's error
// pointer is a PngBridge, errors are copied into it and end the current step
// by longjmp (never by a C++ exception through libpng's frames), warnings go
// to a reader's log.

#include <png.h>

class Reader;

struct PngBridge {
    // The text of the error that ended the last failed step, at most 255 characters.
    char message[256] = {};
    // Where warnings go; null drops them.
    Reader* warnings = nullptr;
};

// A read or write structure whose errors and warnings go to bridge; null
// when libpng cannot make one. The bridge must outlive the structure. A read
// structure refuses blocks above 64 MB, so that forged chunk lengths cannot
// make libpng allocate what the file does not hold.
png_structp PngBridgeCreateRead(PngBridge& bridge);
png_structp PngBridgeCreateWrite(PngBridge& bridge);

// Runs step(png, data) under libpng's jump buffer: false when libpng, or a
// callback through png_error, reported an error (its text is in the bridge).
// An error jumps over step's frames, so step must hold no object with a
// destructor; keep such objects in data.
bool PngBridgeRun(png_structp png, void (*step)(png_structp png, void* data), void* data);
