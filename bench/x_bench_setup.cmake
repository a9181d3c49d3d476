# What the benches on a private Xvfb share: the server watched from outside, the
# programs started on it, their usage read from /proc, and the scratch folder.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

add_library(bench_x_setup STATIC
    ${CMAKE_CURRENT_LIST_DIR}/x_bench_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/x_display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spawned_program.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_usage.cpp
)
target_include_directories(bench_x_setup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_x_setup PUBLIC benchmark::benchmark PkgConfig::XCB)
