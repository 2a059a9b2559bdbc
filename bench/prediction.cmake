# PredictionSystem::Simulate(40) over N mirrored pieces and a spawned projectile against bare
# Bullet stepping the same bodies 40 times; prints the ratio. Also the cost of one clone.
if(TARGET sc_prediction)
  sc_add_bench(prediction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/prediction_bench.cpp
               LIBS sc_prediction PkgConfig::BULLET sc_allocation_counter)
endif()
