#pragma once

// PE, HP-GL/2's compact polyline: base-64 (or, after the flag '7', base-32)
// numbers in printable bytes, with one-byte flags for pen up, absolute
// coordinates, pen selection and fraction bits. Its points go through the
// same mapping, clipping and records as those of PA and PR.

class HpglContext;

void PolylineEncoded(HpglContext& ctx);  // PE
