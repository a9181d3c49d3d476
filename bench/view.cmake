# The history view: appending and painting, switching channels, at two history lengths.
add_executable(view_bench ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(view_bench PRIVATE chat_history_view chat_net bench_ratio)
target_compile_definitions(view_bench PRIVATE CHAT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
