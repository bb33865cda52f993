#pragma once

// The STL model writers (`ModelView::WriteStlText`, `ModelView::WriteStlBinary`):
// every triangle of the visible objects as a facet, corners and normal in
// view coordinates; polylines are left out. The text form names the output
// path on its "solid" line; the binary form has an 80-byte header, the
// facet count and single-precision floats, little-endian.
