#include "raster/PngBridge.h"

#include "shell/Reader.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

PngBridge* BridgeOf(png_structp png)
{
    return static_cast<PngBridge*>(png_get_error_ptr(png));
}

void PngErrorHandler(png_structp png, png_const_charp text)
{
    if (PngBridge* bridge = BridgeOf(png)) {
        std::strncpy(bridge->message, text ? text : "", sizeof bridge->message - 1);
        bridge->message[sizeof bridge->message - 1] = '\0';
    }
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp png, png_const_charp text)
{
    PngBridge* bridge = BridgeOf(png);
    if (!bridge || !bridge->warnings)
        return;
    // Nothing may leave a libpng callback but the error jump.
    try {
        bridge->warnings->Warning(text ? text : "");
    } catch (...) {
    }
}

// No block libpng needs for a real file comes near this (its largest are two
// rows of a million 16-bit RGBA pixels and ancillary chunks of 8 MB), while a
// forged chunk length would have it take gigabytes before the read fails.
constexpr png_alloc_size_t LARGEST_READ_BLOCK = png_alloc_size_t{64} << 20;

png_voidp PngReadAllocate(png_structp, png_alloc_size_t size)
{
    return size <= LARGEST_READ_BLOCK ? std::malloc(size) : nullptr;
}

void PngReadFree(png_structp, png_voidp block)
{
    std::free(block);
}

}  // namespace

png_structp PngBridgeCreateRead(PngBridge& bridge)
{
    return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &bridge, PngErrorHandler, PngWarningHandler, nullptr,
                                    PngReadAllocate, PngReadFree);
}

png_structp PngBridgeCreateWrite(PngBridge& bridge)
{
    return png_create_write_struct(PNG_LIBPNG_VER_STRING, &bridge, PngErrorHandler, PngWarningHandler);
}

bool PngBridgeRun(png_structp png, void (*step)(png_structp png, void* data), void* data)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step(png, data);
    return true;
}
