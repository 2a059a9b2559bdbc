# One fixed step of worlds of resting boxes, through sc_physics and through bare Bullet
# holding the same bodies; prints the ratio.
if(TARGET sc_physics)
  sc_add_bench(physics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp
               LIBS sc_physics PkgConfig::BULLET)
endif()
