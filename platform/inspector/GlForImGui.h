/* Included ahead of the widget library's OpenGL 3 backend, built with its loader left out:
   the GL 3.3 functions straight from the system's headers, as the renderer takes them. */
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
