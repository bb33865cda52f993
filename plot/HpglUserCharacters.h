#pragma once

// Characters a drawing brings itself: UC draws one from the pen moves in
// the command, DL stores one's strokes for the downloadable character set.

#include "plot/HpglState.h"
#include "plot/StrokeFont.h"

#include <cstdint>
#include <optional>

class HpglContext;

// ---- Commands ----
void UserCharacter(HpglContext& ctx);      // UC
void DownloadCharacter(HpglContext& ctx);  // DL

// The downloadable set's glyph of code: the box for 0 to 31, 127 and 255,
// the space for 32 and 160, what DL stored for 33 to 126; none otherwise.
std::optional<StrokeGlyph> DownloadGlyph(const HpglDownloadState& download, uint8_t code);
