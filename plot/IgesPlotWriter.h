#pragma once

// The IGES plot writer (`PlotView::WriteIges`): the current page as line
// entities (type 110) in millimetres, each pen's colour as a colour
// definition (type 314) the lines after it refer to, points as short lines
// of half the pen's width, and the markup drawn like the drawing. The page
// is walked twice, once for the directory entries and once for their
// parameter lines, so the two sections correspond entity for entity. The
// record layout is plot/IgesRecords.h.
