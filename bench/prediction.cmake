# The throw preview against bare Bullet stepping the same bodies: N mirrored pieces and a
# spawned projectile, and the first level's own preview (with and without 1000 resting pieces).
if(TARGET sc_prediction AND TARGET sc_scripts)
  set(SC_PREDICTION_BENCH_LIBS sc_scripts sc_audio sc_prediction_example sc_prediction_utility sc_prediction sc_scenefile
    sc_ui sc_render sc_tween sc_physics)
  sc_add_bench(prediction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/prediction_bench.cpp
               LIBS ${SC_PREDICTION_BENCH_LIBS} PkgConfig::BULLET sc_allocation_counter)
  target_compile_definitions(prediction_bench PRIVATE SC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
# Level loads: each level, and the sixth against a generated level of 2,000 pieces.
if(TARGET sc_scripts)
  sc_add_bench(scene_load_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_load_bench.cpp
               LIBS ${SC_PREDICTION_BENCH_LIBS})
  target_compile_definitions(scene_load_bench PRIVATE SC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
