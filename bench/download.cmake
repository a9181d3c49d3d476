# 200 pictures from one HTTPS host on 127.0.0.1, all asked for at once: one blocking
# libcurl handle per download on 8 workers against the download thread's multi handle.
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp)
target_link_libraries(download_bench PRIVATE
    chat_images chat_test_support bench_ratio PkgConfig::BENCH_HTTPLIB OpenSSL::SSL OpenSSL::Crypto
    Qt6::Core)
