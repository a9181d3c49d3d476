# Servers that misbehave: endless, huge, malformed, slow, silent or reset input
# against the real client, with its output, its memory and the liveness of its GUI
# thread checked.

set(HOSTILE_TESTS ${CLIENT_TESTS}/hostile)

# The client binary, run on the offscreen platform against a scripted chat server.
add_executable(hostile_binary_tests
    ${HOSTILE_TESTS}/peak_memory.cpp
    ${HOSTILE_TESTS}/server_lines.cpp
    ${HOSTILE_TESTS}/hostile_binary_test.cpp
)
target_link_libraries(hostile_binary_tests PRIVATE
    e2e_support protocol GTest::gtest Threads::Threads)
add_dependencies(hostile_binary_tests client)
gtest_discover_tests(hostile_binary_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)

# The client's Runtime in the test process, with its real window and sockets.
add_executable(hostile_live_tests
    ${CLIENT_TESTS}/net_test_server.cpp
    ${HOSTILE_TESTS}/live_client.cpp
    ${HOSTILE_TESTS}/output_capture.cpp
    ${HOSTILE_TESTS}/peak_memory.cpp
    ${HOSTILE_TESTS}/picture_host.cpp
    ${HOSTILE_TESTS}/server_lines.cpp
    ${HOSTILE_TESTS}/hostile_live_test.cpp
)
target_include_directories(hostile_live_tests PRIVATE ${CLIENT_TESTS})
target_link_libraries(hostile_live_tests PRIVATE
    e2e_support chat_app chat_test_support qt_test_main Qt6::Test GTest::gtest)
# The client ends the whole process when its connection ends, with status 0 when the
# server closed it: only a run that got to gtest's summary has passed.
gtest_discover_tests(hostile_live_tests PROPERTIES
    TIMEOUT 120
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test")
