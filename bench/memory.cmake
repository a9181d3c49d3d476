# What a stored message costs in resident memory, through the received-message path.
add_executable(memory_bench ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp)
target_link_libraries(memory_bench PRIVATE chat_ui bench_ratio)
