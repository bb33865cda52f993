/* Runs a written OpenGL source: makes a 300 x 300 software pbuffer context
   with no display (EGL, surfaceless Mesa), clears it to grey 127, calls the
   source's Draw() and writes the pixels as a binary PPM, top row first.
   Prints "glGetError N" on standard output; exit status 2 when no context
   can be made, so a test can never pass without drawing. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void Draw(void);

enum { SIZE = 300 };

static int Fail(const char* what)
{
    fprintf(stderr, "glcheck: %s (EGL error 0x%x)\n", what, (unsigned)eglGetError());
    return 2;
}

static EGLDisplay OpenDisplay(void)
{
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

int main(int argc, char** argv)
{
    static const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    static const EGLint surfaceAttributes[] = {EGL_WIDTH, SIZE, EGL_HEIGHT, SIZE, EGL_NONE};
    EGLDisplay display;
    EGLConfig config;
    EGLint configs = 0;
    EGLSurface surface;
    EGLContext context;
    static unsigned char pixels[SIZE * SIZE * 3];
    FILE* out;
    int row;
    GLenum error;

    if (argc != 2) {
        fprintf(stderr, "usage: glcheck OUT.ppm\n");
        return 2;
    }
    display = OpenDisplay();
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL))
        return Fail("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_API))
        return Fail("no desktop OpenGL");
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        return Fail("no pbuffer config");
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return Fail("no pbuffer");
    /* No version asked: a compatibility context, which the fixed-function
       calls of the source need. */
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, NULL);
    if (context == EGL_NO_CONTEXT)
        return Fail("no context");
    if (!eglMakeCurrent(display, surface, surface, context))
        return Fail("context not current");

    glClearColor(127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    error = glGetError();
    printf("glGetError %u\n", (unsigned)error);

    out = fopen(argv[1], "wb");
    if (!out)
        return Fail("cannot write the image");
    fprintf(out, "P6\n%d %d\n255\n", SIZE, SIZE);
    /* GL's rows run bottom up. */
    for (row = SIZE - 1; row >= 0; --row)
        fwrite(pixels + (size_t)row * SIZE * 3, 1, SIZE * 3, out);
    if (fclose(out) != 0)
        return Fail("cannot write the image");

    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return 0;
}
