#pragma once

// The IGES model writer (`ModelView::WriteIges`): the visible model in view
// coordinates, millimetres. Every material becomes a colour definition
// (314), used or not; every triangle a plane (108) bounded by a closed
// copious-data curve through its corners (106), the plane's normal the
// face's through the normal transform; every polyline segment a line (110).
// Planes and lines point at their material's colour. The record layout is
// the plot writer's, plot/IgesRecords.h.
