#include "raster/TiffBridge.h"

#include "platform/InputFileRecord.h"
#include "platform/SharedLibrary.h"
#include "shell/RasterSize.h"
#include "shell/Reader.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct LoadedLibrary {
    std::unique_ptr<TiffLibrary> calls;
    std::string error;
};

// The library's file name for the headers we build with: libtiff 4.5 began
// soname 6, and the 4.x releases after it keep it.
static_assert(TIFFLIB_MAJOR_VERSION == 4 && TIFFLIB_MINOR_VERSION >= 5, "libtiff.so.6 is loaded");

// Loaded once a run, by the first open; a failure stays for every later open.
// Never destroyed, so a handle closed during exit still finds its calls.
const LoadedLibrary& LoadedTiff()
{
    static const LoadedLibrary& loaded = *[] {
        auto* library = new LoadedLibrary;
        library->calls = OpenTiffLibrary("libtiff.so.6", library->error);
        return library;
    }();
    return loaded;
}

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
    void operator()(TIFFOpenOptions* options) const { Tiff().TIFFOpenOptionsFree(options); }
};

using OpenOptions = std::unique_ptr<TIFFOpenOptions, OptionsDeleter>;

// The bridge's handlers and our allocation limit; null after recording the
// failure, which may be that libtiff cannot be loaded.
OpenOptions OptionsFor(TiffBridge& bridge)
{
    const LoadedLibrary& loaded = LoadedTiff();
    if (!loaded.calls) {
        TiffBridgeFail(bridge, loaded.error.c_str());
        return nullptr;
    }
    const TiffLibrary* tiff = loaded.calls.get();
    OpenOptions options(tiff->TIFFOpenOptionsAlloc());
    if (!options) {
        TiffBridgeFail(bridge, "Not enough memory for parsing!");
        return options;
    }
    tiff->TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffErrorHandler, &bridge);
    tiff->TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffWarningHandler, &bridge);
    // No single block libtiff takes for a file may exceed what an image of
    // ours may hold: a forged strip size cannot make it allocate more.
    tiff->TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(MAX_RASTER_ROW_BYTES));
    return options;
}

}  // namespace

std::unique_ptr<TiffLibrary> OpenTiffLibrary(const std::string& name, std::string& error)
{
    void* handle = OpenSharedLibrary(name, error);
    if (!handle)
        return nullptr;
    auto library = std::make_unique<TiffLibrary>();
#define VANTORIC_TIFF_FIND(call)                                                                          \
    if (!FindSharedCall(handle, name, #call, library->call, error))                                       \
        return nullptr;
    VANTORIC_TIFF_CALLS(VANTORIC_TIFF_FIND)
#undef VANTORIC_TIFF_FIND
    return library;
}

const TiffLibrary& Tiff()
{
    const TiffLibrary* calls = LoadedTiff().calls.get();
    assert(calls);
    return *calls;
}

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
    TIFF* tif = Tiff().TIFFOpenExt(path.c_str(), mode, options.get());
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
    TIFF* tif = fd >= 0 ? Tiff().TIFFFdOpenExt(fd, path.c_str(), mode, options.get()) : nullptr;
    if (!tif) {
        if (fd >= 0)
            close(fd);
        TiffBridgeFail(bridge, ("Cannot open " + path).c_str());
    }
    return tif;
}
