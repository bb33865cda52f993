#pragma once

#include "shell/BufferedCanvas.h"

// The 3D view's canvas: a buffered canvas on grey (kit colour 8). It holds
// no OpenGL context, so there is nothing of OpenGL to release.
class GLCanvas : public BufferedCanvas {};
