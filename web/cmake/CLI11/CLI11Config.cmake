# Header-only, from Debian's libcli11-dev through the browser build's include links.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${SC_WEB_INCLUDE}")
endif()
