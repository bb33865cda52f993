#pragma once

// The DXF plot writer (`PlotView::WriteDxf`): the current page as an
// ENTITIES section of POINT and LINE entities in millimetres on the one
// layer "LT", every segment a LINE of its own, with no header or tables, and
// the markup drawn like the drawing. Monochrome and grey files give every
// entity colour 255; colour files the nearest of the 256 DXF colours, black
// being colour 0.
