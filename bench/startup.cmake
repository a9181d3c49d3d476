# The time until the client's window is shown, against a bare Qt window started the
# same way, both on a private Xvfb watched by the bench; and the resident memory of
# the first screen, the client signed in against a server on 127.0.0.1.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE protocol chat_line_peer bench_ratio bench_x_setup)
target_compile_definitions(startup_bench PRIVATE
    CLIENT_BINARY="$<TARGET_FILE:client>" BARE_WINDOW_BINARY="$<TARGET_FILE:bare_window>")
add_dependencies(startup_bench client bare_window)
