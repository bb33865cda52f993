/*
 * Averages blocks of source pixels while the rows arrive. Start sizes the result and the column
 * sums, the row methods add to those sums, and Flush turns them into one result row whenever a
 * block row is complete. Finish follows the last delivered row, for a source that stopped inside a
 * block.
 */
#include "raster/RowReducer.h"

#include "shell/RasterSize.h"

#include <algorithm>

int64_t RowReducer::FactorFor(int64_t width, int64_t height, int64_t maxSide)
{
    const int64_t longer = std::max(width, height);
    if (maxSide < 1 || longer <= maxSide)
        return 1;
    // Division rounded up: for a limit of 1024, a side of 4096 gives 4 and 4097 gives 5, which
    // reduces it to 820.
    return (longer - 1) / maxSide + 1;
}

bool RowReducer::Start(RasterImage& image, int64_t width, int64_t height, int64_t factor, bool oneBit)
{
    if (width < 1 || height < 1 || factor < 1)
        return false;
    const int64_t outWidth = ReducedSide(width, factor);
    const int64_t outHeight = ReducedSide(height, factor);
    if (oneBit) {
        const int64_t stride = (outWidth + 7) / 8;
        if (RasterByteCount(outWidth, outHeight))
            image.bits = AllocatePixelRows(outHeight, stride);
        if (!image.bits)
            return false;
        image.bitStride = static_cast<int>(stride);
    } else {
        image.pixels = AllocatePixels<RgbColor>(outWidth, outHeight);
        if (!image.pixels)
            return false;
    }
    image.width = static_cast<int>(outWidth);
    image.height = static_cast<int>(outHeight);
    // Only the pointer is kept, so the image must neither move nor be destroyed until the last row
    // is flushed.
    image_ = &image;
    width_ = width;
    height_ = height;
    factor_ = factor;
    outWidth_ = outWidth;
    oneBit_ = oneBit;
    row_ = 0;
    blockRows_ = 0;
    sums_.assign(static_cast<size_t>(outWidth) * (oneBit ? 1 : 3), 0);
    return true;
}

void RowReducer::AddRow(const RgbColor* row)
{
    if (row_ >= height_)
        return;
    uint64_t* sum = sums_.data();
    for (int64_t x0 = 0; x0 < width_; x0 += factor_, sum += 3) {
        // The last block may be narrower: width 10 with factor 4 gives blocks of 4, 4 and 2
        // pixels.
        const int64_t x1 = std::min(x0 + factor_, width_);
        uint64_t red = 0, green = 0, blue = 0;
        for (int64_t x = x0; x < x1; ++x) {
            red += row[x].red;
            green += row[x].green;
            blue += row[x].blue;
        }
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
    }
    ++row_;
    if (++blockRows_ == factor_ || row_ == height_)
        Flush();
}

void RowReducer::AddBitRow(const uint8_t* row)
{
    if (row_ >= height_)
        return;
    uint64_t* sum = sums_.data();
    for (int64_t x0 = 0; x0 < width_; x0 += factor_, ++sum) {
        const int64_t x1 = std::min(x0 + factor_, width_);
        uint64_t white = 0;
        for (int64_t x = x0; x < x1; ++x)
            white += (row[x >> 3] >> (7 - (x & 7))) & 1;
        *sum += white;
    }
    ++row_;
    if (++blockRows_ == factor_ || row_ == height_)
        Flush();
}

void RowReducer::Finish()
{
    if (blockRows_ > 0)
        Flush();
}

void RowReducer::Flush()
{
    // row_ already counts the row just added, hence the 1 subtracted: with factor 4, the flush
    // after row 4 writes result row 0.
    const int64_t outRow = (row_ - 1) / factor_;
    for (int64_t ox = 0; ox < outWidth_; ++ox) {
        const int64_t x0 = ox * factor_;
        // Counts the source pixels really summed, so partial edge blocks are not darkened.
        const uint64_t count = static_cast<uint64_t>(std::min(factor_, width_ - x0) * blockRows_);
        if (oneBit_) {
            if (2 * sums_[static_cast<size_t>(ox)] >= count)
                image_->bits[static_cast<size_t>(outRow * image_->bitStride + ox / 8)] |=
                    static_cast<uint8_t>(0x80 >> (ox % 8));
            continue;
        }
        const uint64_t* sum = &sums_[static_cast<size_t>(3 * ox)];
        // Adding half the count rounds to nearest: a total of 10 over 4 pixels gives 3.
        auto mean = [count](uint64_t total) { return static_cast<uint8_t>((total + count / 2) / count); };
        image_->pixels[static_cast<size_t>(outRow * outWidth_ + ox)] = {mean(sum[0]), mean(sum[1]), mean(sum[2])};
    }
    // The next block row must start from zero, or it would include this one.
    std::fill(sums_.begin(), sums_.end(), 0);
    blockRows_ = 0;
}
