#pragma once

// OpenGL, EGL and GLU, loaded with dlopen when the first 3D view asks for a
// display: linked in, they and libGLdispatch would be mapped by every run,
// most of which never draw in 3D. The program defines the gl*, egl* and glu*
// calls it makes (listed in GlLibrary.cpp), typed by the libraries' headers;
// each jumps through a pointer the load sets once. Until then a call does
// nothing and gives zero, as the libraries do with no context current.

#include <string>

// Loads the three libraries and finds every call, the first time; false when
// a library or a call is missing, with why in GlLibraryError(). A failure is
// kept: later loads give it again without trying.
bool GlLibraryLoad();
std::string GlLibraryError();

// Tests: the file names given to dlopen, in place of the installed ones, and
// a failed load forgotten; false, changing nothing, once a load has succeeded.
bool GlLibraryUseFiles(std::string gl, std::string egl, std::string glu);
