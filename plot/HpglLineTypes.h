#pragma once

// Line types and dash patterns. LT and UL are skipped for now; what exists is
// the reset of the running pattern that other commands start with.

class HpglContext;

// The pattern starts afresh and no saved line type remains.
void ResetLinePattern(HpglContext& ctx);
