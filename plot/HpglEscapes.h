#pragma once

// Escape sequences inside the command stream: PCL and HP-GL/2 switches, the
// universal exit and its PJL lines, PCL parameters and payloads, device
// control, page breaks and the ESC E reset.

class HpglContext;

// The escape sequence after an ESC byte; false ends the parse.
bool HandleEscape(HpglContext& ctx);
// In PCL mode: skips to the next ESC, or to the end of the data; a form
// feed on the way ends the page.
void SkipToNextEscape(HpglContext& ctx);
