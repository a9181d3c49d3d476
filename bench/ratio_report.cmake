# The ratios between benchmarks of one run, printed under the table.
add_library(bench_ratio STATIC ${CMAKE_CURRENT_LIST_DIR}/ratio_report.cpp)
target_link_libraries(bench_ratio PUBLIC benchmark::benchmark)
