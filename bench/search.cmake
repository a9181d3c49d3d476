# The find bar's search over a long channel against a bare memmem scan of its text.
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE chat_state bench_ratio)
