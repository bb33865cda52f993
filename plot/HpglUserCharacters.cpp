// User-defined characters (UC) and downloaded ones (DL).

#include "plot/HpglUserCharacters.h"

#include "plot/HpglContext.h"

std::optional<StrokeGlyph> DownloadGlyph(const HpglDownloadState& download, uint8_t code)
{
    if (code < 32 || code == 127 || code == 255)
        return StrokeGlyph(STROKE_BOX_GLYPH);
    if (code == 32 || code == 160)
        return StrokeGlyph(STROKE_EMPTY_GLYPH);
    if (code < HPGL_DOWNLOAD_FIRST_CODE || code > HPGL_DOWNLOAD_LAST_CODE)
        return std::nullopt;
    const int start = download.glyphs[code - HPGL_DOWNLOAD_FIRST_CODE];
    if (start == HPGL_NO_GLYPH)
        return std::nullopt;
    // The walk stops where the bytes in use end.
    return StrokeGlyph(download.downloadBuffer.data() + start, download.downloadBuffer.data() + download.downloadLength);
}

void UserCharacter(HpglContext& ctx)
{
    (void)ctx;  // next
}

void DownloadCharacter(HpglContext& ctx)
{
    (void)ctx;  // next
}
