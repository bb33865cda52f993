#pragma once

// The one way into libjpeg for the JPEG reader and writer: the error manager
// formats the message into the bridge, destroys the codec object and ends
// the current step by longjmp (never by a C++ exception through libjpeg's
// frames); warnings go to a reader's log.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

class Reader;

struct JpegBridge {
    // libjpeg's error manager comes first: cinfo->err points at the bridge.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // The text of the error that ended the last failed step.
    char message[JMSG_LENGTH_MAX];
    // Where warnings go; null drops them.
    Reader* warnings;
};

// Prepares the bridge and returns its error manager, for cinfo.err before
// jpeg_create_decompress or jpeg_create_compress.
jpeg_error_mgr* JpegBridgeInit(JpegBridge& bridge, Reader* warnings);

// Runs step(data) with the bridge's jump buffer set: false when libjpeg
// reported an error (its text is in the bridge, and the codec object has been
// destroyed; destroying it again is harmless). An error jumps over step's
// frames, so step must hold no object with a destructor; keep such objects in data.
bool JpegBridgeRun(JpegBridge& bridge, void (*step)(void* data), void* data);
