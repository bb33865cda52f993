/*
 * Provides the OpenGL, EGL and GLU calls as functions of the program itself and opens the real
 * libraries at run time. Three macro lists name the calls; each is expanded into function
 * pointers, into the lookups that fill them and into global functions that forward through them.
 * Until GlLibraryLoad succeeds the pointers lead to functions that do nothing; afterwards the same
 * global functions reach the libraries, with no change for their callers. GlLibraryUseFiles can
 * replace the file names until a load has succeeded, and makes the next GlLibraryLoad try again.
 */
#include "platform/GlLibrary.h"

#include "platform/SharedLibrary.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <utility>

// The calls the program makes, each with its parameters as the header has
// them; a list that disagrees with a header fails to compile.
#define VANTORIC_GL_CALLS(CALL)                                                                                     \
    CALL(glArrayElement, (GLint i), (i))                                                                            \
    CALL(glBegin, (GLenum mode), (mode))                                                                            \
    CALL(glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
    CALL(glCallList, (GLuint list), (list))                                                                         \
    CALL(glClear, (GLbitfield mask), (mask))                                                                        \
    CALL(glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))    \
    CALL(glClearDepth, (GLclampd depth), (depth))                                                                   \
    CALL(glColor3d, (GLdouble red, GLdouble green, GLdouble blue), (red, green, blue))                              \
    CALL(glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue))                                \
    CALL(glDeleteLists, (GLuint list, GLsizei range), (list, range))                                                \
    CALL(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                      \
    CALL(glDepthFunc, (GLenum func), (func))                                                                        \
    CALL(glDisable, (GLenum cap), (cap))                                                                            \
    CALL(glDisableClientState, (GLenum cap), (cap))                                                                 \
    CALL(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                             \
    CALL(glDrawBuffer, (GLenum mode), (mode))                                                                       \
    CALL(glEnable, (GLenum cap), (cap))                                                                             \
    CALL(glEnableClientState, (GLenum cap), (cap))                                                                  \
    CALL(glEnd, (), ())                                                                                             \
    CALL(glEndList, (), ())                                                                                         \
    CALL(glFinish, (), ())                                                                                          \
    CALL(glFlush, (), ())                                                                                           \
    CALL(glFrontFace, (GLenum mode), (mode))                                                                        \
    CALL(glGenLists, (GLsizei range), (range))                                                                      \
    CALL(glGenTextures, (GLsizei n, GLuint* textures), (n, textures))                                               \
    CALL(glGetError, (), ())                                                                                        \
    CALL(glGetIntegerv, (GLenum pname, GLint* params), (pname, params))                                             \
    CALL(glIsList, (GLuint list), (list))                                                                           \
    CALL(glIsTexture, (GLuint texture), (texture))                                                                  \
    CALL(glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                                    \
    CALL(glLightModeli, (GLenum pname, GLint param), (pname, param))                                                \
    CALL(glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))                    \
    CALL(glLineWidth, (GLfloat width), (width))                                                                     \
    CALL(glLoadIdentity, (), ())                                                                                    \
    CALL(glLoadMatrixf, (const GLfloat* m), (m))                                                                    \
    CALL(glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))                             \
    CALL(glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))                   \
    CALL(glMatrixMode, (GLenum mode), (mode))                                                                       \
    CALL(glMultMatrixf, (const GLfloat* m), (m))                                                                    \
    CALL(glNewList, (GLuint list, GLenum mode), (list, mode))                                                       \
    CALL(glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))                                            \
    CALL(glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    CALL(glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                                   \
    CALL(glPopMatrix, (), ())                                                                                       \
    CALL(glPushMatrix, (), ())                                                                                      \
    CALL(glReadBuffer, (GLenum mode), (mode))                                                                       \
    CALL(glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
         (x, y, width, height, format, type, pixels))                                                               \
    CALL(glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                                 \
    CALL(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
    CALL(glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                              \
    CALL(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
    CALL(glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                             \
    CALL(glVertex2d, (GLdouble x, GLdouble y), (x, y))                                                              \
    CALL(glVertex2f, (GLfloat x, GLfloat y), (x, y))                                                                \
    CALL(glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                               \
    CALL(glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* ptr), (size, type, stride, ptr))    \
    CALL(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// Names in this list are looked up in the EGL file only, so a call belongs in the list of the
// library that exports it: one name its library lacks makes the whole load fail.
#define VANTORIC_EGL_CALLS(CALL)                                                                                    \
    CALL(eglBindAPI, (EGLenum api), (api))                                                                          \
    CALL(eglChooseConfig, (EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint size,           \
         EGLint* count), (display, attributes, configs, size, count))                                               \
    CALL(eglCreateContext, (EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes),      \
         (display, config, share, attributes))                                                                      \
    CALL(eglCreatePbufferSurface, (EGLDisplay display, EGLConfig config, const EGLint* attributes),                 \
         (display, config, attributes))                                                                             \
    CALL(eglDestroyContext, (EGLDisplay display, EGLContext context), (display, context))                           \
    CALL(eglDestroySurface, (EGLDisplay display, EGLSurface surface), (display, surface))                           \
    CALL(eglGetConfigAttrib, (EGLDisplay display, EGLConfig config, EGLint attribute, EGLint* value),               \
         (display, config, attribute, value))                                                                       \
    CALL(eglGetProcAddress, (const char* name), (name))                                                             \
    CALL(eglInitialize, (EGLDisplay display, EGLint* major, EGLint* minor), (display, major, minor))                \
    CALL(eglMakeCurrent, (EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context),                \
         (display, draw, read, context))

// Its single call makes GLU as necessary as the other two libraries: without it, Load fails and
// the gl and egl calls stay idle as well.
#define VANTORIC_GLU_CALLS(CALL)                                                                                    \
    CALL(gluBuild2DMipmaps, (GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format,         \
         GLenum type, const void* data), (target, components, width, height, format, type, data))

namespace {

// Declared without a body, so that only the function pointer specialization below can be used; it
// splits the pointer type into result and parameters.
template <typename Call>
struct Nothing;

// What a call does before the load: nothing, and zero for a result.
template <typename Result, typename... Parameters>
struct Nothing<Result (*)(Parameters...)> {
    // Result() is zero, null or, for a void call, nothing, so before the load eglInitialize
    // reports EGL_FALSE and glGenLists gives 0. Output parameters are not written: glGenTextures
    // leaves the caller's array as it was. glGetError gives 0 too, which is GL_NO_ERROR, so only
    // the result of GlLibraryLoad tells whether the calls are real.
    static Result Call(Parameters...) { return Result(); }
};

// The lists carry no result types; this takes them from the header's declaration, so that the
// forwarding functions match it.
template <typename Call>
struct ResultOf;

template <typename Result, typename... Parameters>
struct ResultOf<Result (*)(Parameters...)> {
    using Type = Result;
};

// Turns a list entry into a member with the call's own name and the header's exact pointer type:
// glLineWidth becomes a void (*)(GLfloat) that starts at Nothing's Call. The :: picks the global
// function, not the member being declared.
#define VANTORIC_GL_POINTER(name, parameters, arguments) decltype(&::name) name = Nothing<decltype(&::name)>::Call;

// One pointer for each listed call. It holds nothing but pointers with constant initial values,
// which is what allows constinit below, and it has no destructor to run at exit, so the pointers
// stay usable while other static objects are destroyed.
struct Calls {
    VANTORIC_GL_CALLS(VANTORIC_GL_POINTER)
    VANTORIC_EGL_CALLS(VANTORIC_GL_POINTER)
    VANTORIC_GLU_CALLS(VANTORIC_GL_POINTER)
};

#undef VANTORIC_GL_POINTER

// Set before main runs, so a call from a static destructor is safe too.
constinit Calls calls;

// The names carry the libraries' ABI numbers because these are the files a runtime installation
// has; the plain .so names usually come with development packages. libOpenGL holds the gl calls
// without any window system part, and the contexts come from EGL.
struct Files {
    std::string gl = "libOpenGL.so.0";
    std::string egl = "libEGL.so.1";
    std::string glu = "libGLU.so.1";
};

// Tells three situations apart: not tried, tried and failed, and loaded. The loaded flag is not
// set back once it is true; tried is, when GlLibraryUseFiles brings new names.
struct LoadState {
    bool tried = false;
    bool loaded = false;
    std::string error;
    Files files;
};

LoadState& State()
{
    // Built on the first call, not at a fixed point of startup, so GlLibraryLoad also works from
    // another file's static initializer.
    static LoadState state;
    return state;
}

// Every call, or none: a library without one of them leaves the calls as
// they were.
bool Load(const Files& files, std::string& error)
{
    // Never closed, not even after a failure: libEGL's vendor libraries keep
    // per-thread state whose destructors run at thread exit.
    void* gl = OpenSharedLibrary(files.gl, error);
    // Each library is opened only if the one before it was, so error is not overwritten by a later
    // attempt and still describes the first failure.
    void* egl = gl ? OpenSharedLibrary(files.egl, error) : nullptr;
    void* glu = egl ? OpenSharedLibrary(files.glu, error) : nullptr;
    // Because of that chain, a non-null glu means that all three handles are good.
    if (!glu)
        return false;
    // The lookups fill this local copy, and calls is assigned only after the last of them. Writing
    // to calls directly would leave a mix of real and idle functions when a lookup returns early.
    Calls found;
// The library argument serves twice, as the local handle and as the member of files with the same
// name, so the locals gl, egl and glu must keep the names used in Files. For glBegin it expands to
// FindSharedCall(gl, files.gl, "glBegin", found.glBegin, error), followed by the early return.
#define VANTORIC_GL_FIND(library, name)                                                                             \
    if (!FindSharedCall(library, files.library, #name, found.name, error))                                          \
        return false;
#define VANTORIC_GL_FIND_GL(name, parameters, arguments) VANTORIC_GL_FIND(gl, name)
#define VANTORIC_GL_FIND_EGL(name, parameters, arguments) VANTORIC_GL_FIND(egl, name)
#define VANTORIC_GL_FIND_GLU(name, parameters, arguments) VANTORIC_GL_FIND(glu, name)
    // Runs one lookup for each entry, in list order, and leaves the function at the first that
    // fails; the error then concerns that call, and later names are not looked at.
    VANTORIC_GL_CALLS(VANTORIC_GL_FIND_GL)
    VANTORIC_EGL_CALLS(VANTORIC_GL_FIND_EGL)
    VANTORIC_GLU_CALLS(VANTORIC_GL_FIND_GLU)
#undef VANTORIC_GL_FIND_GLU
#undef VANTORIC_GL_FIND_EGL
#undef VANTORIC_GL_FIND_GL
#undef VANTORIC_GL_FIND
    calls = found;
    return true;
}

}  // namespace

// The program's own definitions of the calls. Hidden, so they stay out of
// the executable's dynamic symbols: a library loaded later binds its own
// gl* references to libOpenGL, never back to these.
#define VANTORIC_GL_DEFINE(name, parameters, arguments)                                                             \
    asm(".hidden " #name);                                                                                          \
    ResultOf<decltype(&::name)>::Type name parameters { return calls.name arguments; }

extern "C" {
// An entry such as glBegin becomes void glBegin(GLenum mode) { return calls.glBegin(mode); };
// returning a void expression is legal, so one macro serves calls with and without a result. The
// pointer is read at each call, so a successful load takes effect from the next call on.
VANTORIC_GL_CALLS(VANTORIC_GL_DEFINE)
VANTORIC_EGL_CALLS(VANTORIC_GL_DEFINE)
VANTORIC_GLU_CALLS(VANTORIC_GL_DEFINE)
}

#undef VANTORIC_GL_DEFINE

// Does the work at most once for a set of names: a second call returns the stored result, failure
// included, without opening any file. After a failure, only GlLibraryUseFiles makes it try again.
bool GlLibraryLoad()
{
    LoadState& state = State();
    if (!state.tried) {
        state.tried = true;
        state.loaded = Load(state.files, state.error);
    }
    return state.loaded;
}

// Gives a copy of the text left by the last load attempt; it is empty before the first one and
// after GlLibraryUseFiles has accepted new names.
std::string GlLibraryError()
{
    return State().error;
}

// Only stores the names; nothing is opened until the next GlLibraryLoad, so true means that they
// were accepted, not that the files exist.
bool GlLibraryUseFiles(std::string gl, std::string egl, std::string glu)
{
    LoadState& state = State();
    // After a successful load, calls points into the open libraries and contexts or lists may have
    // been made through them, so the names are fixed from then on.
    if (state.loaded)
        return false;
    // All three names are replaced together; a caller that wants to change one must pass the other
    // two again.
    state.files = Files{std::move(gl), std::move(egl), std::move(glu)};
    // Without this, GlLibraryLoad would go on returning the stored failure and never look at the
    // new names.
    state.tried = false;
    // The old message speaks of files no longer in use and must not outlast them.
    state.error.clear();
    return true;
}
