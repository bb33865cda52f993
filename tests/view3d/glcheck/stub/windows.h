/* The written source includes <windows.h> ahead of the GL headers; off
   Windows nothing of it is needed. */
#include <stddef.h>
