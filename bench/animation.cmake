# 20 animated GIFs on screen in the history view for 2 s against as many frames of 20
# still pictures (CPU of the whole process per frame), and 20 scrolled off screen.
add_executable(animation_bench ${CMAKE_CURRENT_LIST_DIR}/animation_bench.cpp)
target_link_libraries(animation_bench PRIVATE chat_history_view chat_net chat_animated_pictures bench_ratio)
target_compile_definitions(animation_bench PRIVATE CHAT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
