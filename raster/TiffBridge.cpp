#include "raster/TiffBridge.h"

#include "platform/InputFileRecord.h"
#include "shell/RasterSize.h"
#include "shell/Reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

int TiffErrorHandler(TIFF*, void* userData, const char*, const char* format, va_list arguments)
{
    auto* bridge = static_cast<TiffBridge*>(userData);
    if (bridge && !bridge->failed) {
        std::vsnprintf(bridge->message, sizeof bridge->message, format, arguments);
        bridge->failed = true;
    }
    return 1;  // handled: libtiff's global handler stays quiet
}

int TiffWarningHandler(TIFF*, void* userData, const char*, const char* format, va_list arguments)
{
    auto* bridge = static_cast<TiffBridge*>(userData);
    if (bridge && bridge->warnings) {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, arguments);
        try {
            bridge->warnings->Warning(text);
        } catch (...) {
        }
    }
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

using OpenOptions = std::unique_ptr<TIFFOpenOptions, OptionsDeleter>;

// The bridge's handlers and our allocation limit; null after recording the failure.
OpenOptions OptionsFor(TiffBridge& bridge)
{
    OpenOptions options(TIFFOpenOptionsAlloc());
    if (!options) {
        TiffBridgeFail(bridge, "Not enough memory for parsing!");
        return options;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffErrorHandler, &bridge);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffWarningHandler, &bridge);
    // No single block libtiff takes for a file may exceed what an image of
    // ours may hold: a forged strip size cannot make it allocate more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(MAX_RASTER_ROW_BYTES));
    return options;
}

}  // namespace

void TiffBridgeFail(TiffBridge& bridge, const char* text)
{
    if (bridge.failed)
        return;
    std::snprintf(bridge.message, sizeof bridge.message, "%s", text);
    bridge.failed = true;
}

TIFF* TiffBridgeOpen(const std::string& path, const char* mode, TiffBridge& bridge)
{
    const OpenOptions options = OptionsFor(bridge);
    if (!options)
        return nullptr;
    TIFF* tif = TIFFOpenExt(path.c_str(), mode, options.get());
    if (!tif)
        TiffBridgeFail(bridge, ("Cannot open " + path).c_str());
    else if (mode[0] == 'r')
        InputFileRecord::AddPath(path);
    return tif;
}

TIFF* TiffBridgeOpenFile(std::FILE* file, const std::string& path, const char* mode, TiffBridge& bridge)
{
    const OpenOptions options = OptionsFor(bridge);
    if (!options)
        return nullptr;
    const int fd = dup(fileno(file));
    TIFF* tif = fd >= 0 ? TIFFFdOpenExt(fd, path.c_str(), mode, options.get()) : nullptr;
    if (!tif) {
        if (fd >= 0)
            close(fd);
        TiffBridgeFail(bridge, ("Cannot open " + path).c_str());
    }
    return tif;
}
