// Models as raster images: rendered into an image, then written by the raster writers.
#include "shell/RasterImage.h"
#include "view3d/ModelView.h"

bool ModelView::RenderToImage(RasterImage&) { return false; }
