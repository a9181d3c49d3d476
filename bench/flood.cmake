# A flood into the channel on screen: the client binary on a private Xvfb fed by a
# server on 127.0.0.1, its CPU against the bare decode of the same lines, with the
# frames it showed (through X damage) and its resident growth.
pkg_check_modules(XCB_DAMAGE REQUIRED IMPORTED_TARGET xcb xcb-damage)

add_executable(flood_bench
    ${CMAKE_CURRENT_LIST_DIR}/flood_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flood_frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ingest_lines.cpp
)
target_link_libraries(flood_bench PRIVATE protocol chat_line_peer bench_ratio bench_x_setup PkgConfig::XCB_DAMAGE)
target_compile_definitions(flood_bench PRIVATE CLIENT_BINARY="$<TARGET_FILE:client>")
add_dependencies(flood_bench client)
