# The browser build's libraries under the names the modules link on the desktop
# (SDL2::SDL2, PkgConfig::BULLET, box2d::box2d, OpenGL::GL, ...), so that no module's
# CMakeLists.txt tells one build from the other. SC_WEB_LIBS is the prefix tools/web-libs
# prints: SDL2, Bullet and Box2D built for WebAssembly from Debian's source packages.
if(NOT SC_WEB_LIBS OR NOT EXISTS "${SC_WEB_LIBS}/.complete")
  message(FATAL_ERROR "SC_WEB_LIBS must name the folder tools/web-libs prints (make web does it)")
endif()

# Emscripten's toolchain looks for packages under its sysroot only; the prefix joins it.
list(APPEND CMAKE_FIND_ROOT_PATH "${SC_WEB_LIBS}")
list(APPEND CMAKE_PREFIX_PATH "${SC_WEB_LIBS}")
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/cmake")

# The header-only libraries come from Debian's /usr/include, which must never be on the
# include path itself (its C library headers would shadow emscripten's): a folder of links
# to them alone stands in for it.
set(SC_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${SC_WEB_INCLUDE}")
foreach(dir nlohmann stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing (tools/setup installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${SC_WEB_INCLUDE}/${dir}" SYMBOLIC)
endforeach()

# pkg-config finds Bullet in the prefix and stb in the links above, nothing of the system's.
set(SC_WEB_PKGCONFIG "${CMAKE_BINARY_DIR}/web-pkgconfig")
file(WRITE "${SC_WEB_PKGCONFIG}/stb.pc"
  "Name: stb\nDescription: header-only, implementations compiled by the game\nVersion: 0\nCflags: -I${SC_WEB_INCLUDE}\n")
set(ENV{PKG_CONFIG_LIBDIR} "${SC_WEB_LIBS}/lib/pkgconfig:${SC_WEB_PKGCONFIG}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Emscripten's sysroot carries a config of its own for SDL2, which asks for a downloaded port.
set(SDL2_DIR "${SC_WEB_LIBS}/lib/cmake/SDL2" CACHE PATH "SDL2 built for the browser" FORCE)
set(box2d_DIR "${SC_WEB_LIBS}/lib/cmake/box2d" CACHE PATH "Box2D built for the browser" FORCE)

# On the desktop the header-only libraries are found in /usr/include by every module that
# includes them; here the links stand in for it.
include_directories(SYSTEM "${SC_WEB_INCLUDE}")
# Emscripten ignores exceptions unless asked: the game's error handling relies on them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Its standard library has coroutines only in <experimental/coroutine> (platform/core/
# Coroutine.hpp), which its clang calls deprecated: the only form this toolchain has.
add_compile_options(-Wno-deprecated-experimental-coroutine)
