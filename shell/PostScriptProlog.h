#pragma once

// PostScript text the page writers share.

// With /DwgX and /DwgY defined and the device's clip path's box on the
// stack (pathbbox): fits a drawing of DwgX by DwgY into the device's
// imageable area at the largest scale, centred, turned by 90 degrees when
// the drawing and the device differ in orientation.
inline constexpr const char* POSTSCRIPT_FIT_TO_DEVICE =
    "/Ymax exch def /Xmax exch def /Ymin exch def /Xmin exch def\n"
    "/DeviceX Xmax Xmin sub def\n"
    "/DeviceY Ymax Ymin sub def\n"
    "/Rotate DwgX DwgY gt {DeviceX DeviceY gt {false} {true} ifelse}\n"
    "{DeviceX DeviceY gt {true} {false} ifelse} ifelse def\n"
    "/SizeX Rotate {DwgY} {DwgX} ifelse def\n"
    "/SizeY Rotate {DwgX} {DwgY} ifelse def\n"
    "/ScaleX DeviceX SizeX div def\n"
    "/ScaleY DeviceY SizeY div def\n"
    "/Scale ScaleX ScaleY le {ScaleX} {ScaleY} ifelse def\n"
    "/OriginX DeviceX SizeX Scale mul sub 2 div\n"
    "Rotate {-1} {1} ifelse mul\n"
    "Rotate {DeviceX} {0} ifelse add Xmin add def\n"
    "/OriginY DeviceY SizeY Scale mul sub 2 div Ymin add def\n"
    "OriginX OriginY translate\n"
    "Rotate {90} {0} ifelse rotate\n"
    "Scale Scale scale\n";
