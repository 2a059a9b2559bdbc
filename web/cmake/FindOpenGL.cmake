# WebGL 2 comes with emscripten's libraries: the targets carry nothing but the linker's
# WebGL settings, which web/CMakeLists.txt gives the page's program.
set(OpenGL_FOUND TRUE)
set(OPENGL_FOUND TRUE)
foreach(t GL EGL)
  if(NOT TARGET OpenGL::${t})
    add_library(OpenGL::${t} INTERFACE IMPORTED)
  endif()
endforeach()
