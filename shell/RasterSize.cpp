#include "shell/RasterSize.h"

namespace {

// The innermost cap in force; none while nothing limits the blocks.
PixelAllocationCap* currentCap = nullptr;

}  // namespace

PixelAllocationCap::PixelAllocationCap(uint64_t bytes) : cap_(bytes), outer_(currentCap)
{
    currentCap = this;
}

PixelAllocationCap::~PixelAllocationCap()
{
    currentCap = outer_;
}

bool RasterBlockAllowed(size_t bytes)
{
    PixelAllocationCap* cap = currentCap;
    if (!cap)
        return true;
    if (bytes > cap->cap_) {
        ++cap->refusals_;
        return false;
    }
    return true;
}

namespace {

// The bytes of rows x stride, at least one; empty when refused.
std::optional<size_t> RowBlockBytes(int64_t rows, int64_t stride)
{
    const std::optional<size_t> bytes = RasterRowBytes(rows, stride);
    if (!bytes || !RasterBlockAllowed(*bytes))
        return std::nullopt;
    return *bytes > 0 ? *bytes : 1;
}

}  // namespace

std::unique_ptr<uint8_t[]> AllocatePixelRows(int64_t rows, int64_t stride)
{
    const std::optional<size_t> bytes = RowBlockBytes(rows, stride);
    return bytes ? std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[*bytes]()) : nullptr;
}

std::unique_ptr<uint8_t[]> AllocatePixelRowsForOverwrite(int64_t rows, int64_t stride)
{
    const std::optional<size_t> bytes = RowBlockBytes(rows, stride);
    return bytes ? std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[*bytes]) : nullptr;
}
