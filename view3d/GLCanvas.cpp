#include "view3d/GLCanvas.h"

GLCanvas::GLCanvas()
{
    colorIndex = 8;
}
