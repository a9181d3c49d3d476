# The client end to end: lines from a server on 127.0.0.1 into the history, through
# the shell on the offscreen platform, against the bare decode of the same lines.

add_executable(ingest_bench
    ${CMAKE_CURRENT_LIST_DIR}/ingest_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ingest_lines.cpp
    ${PROJECT_SOURCE_DIR}/client/tests/net_test_server.cpp
)
target_include_directories(ingest_bench PRIVATE ${PROJECT_SOURCE_DIR}/client/tests)
target_link_libraries(ingest_bench PRIVATE chat_app bench_ratio)
