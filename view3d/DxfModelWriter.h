#pragma once

// The DXF model writer (`ModelView::WriteDxf`): an ENTITIES section on the
// one layer "3D". A triangle is a 3DFACE whose fourth corner repeats the
// third, with group 70 hiding the edges where it lies flat against its
// neighbour; a polyline is one LINE a segment; with the settings' points
// option the vertices are POINTs instead. Colours are the nearest of the
// 256 DXF colours, black being 0.
