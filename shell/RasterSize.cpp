#include "shell/RasterSize.h"

#include <sys/mman.h>

#include <cstdint>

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
    return bytes ? raster_detail::NewPixelBlock<uint8_t>(*bytes, true) : nullptr;
}

std::unique_ptr<uint8_t[]> AllocatePixelRowsForOverwrite(int64_t rows, int64_t stride)
{
    const std::optional<size_t> bytes = RowBlockBytes(rows, stride);
    return bytes ? raster_detail::NewPixelBlock<uint8_t>(*bytes, false) : nullptr;
}

void raster_detail::AdviseLargePages(void* block, size_t bytes)
{
    // glibc maps every block from its highest mapping threshold up on its
    // own, and frees it by unmapping.
    constexpr size_t MAPPED_ALWAYS = size_t{32} << 20;
    constexpr uintptr_t LARGE_PAGE = uintptr_t{2} << 20;
    if (bytes < MAPPED_ALWAYS)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(LARGE_PAGE - 1);
    // Advice only: a kernel without large pages leaves the block as it is.
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
