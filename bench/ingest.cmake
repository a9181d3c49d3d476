# The client end to end: lines from a server on 127.0.0.1 into the history, through
# the shell on the offscreen platform, against the bare decode of the same lines.

add_executable(ingest_bench
    ${CMAKE_CURRENT_LIST_DIR}/ingest_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ingest_lines.cpp
)
target_link_libraries(ingest_bench PRIVATE chat_app chat_line_peer bench_ratio)
