add_library(chat_app STATIC
    ${CLIENT_SRC}/app/font_warmup.cpp
    ${CLIENT_SRC}/app/runtime.cpp
    ${CLIENT_SRC}/app/subscriptions.cpp
    ${CLIENT_SRC}/app/window_settings.cpp
)
target_include_directories(chat_app PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_app PUBLIC chat_ui chat_update chat_keyboard chat_net Qt6::Widgets)

add_executable(client ${CLIENT_SRC}/main.cpp)
target_link_libraries(client PRIVATE chat_app)

# The real client binary on the offscreen platform against servers run by the test.
add_library(e2e_support STATIC
    ${CLIENT_TESTS}/e2e/child_process.cpp
    ${CLIENT_TESTS}/e2e/line_connection.cpp
    ${CLIENT_TESTS}/e2e/line_server.cpp
    ${CLIENT_TESTS}/e2e/devserver_process.cpp
)
target_include_directories(e2e_support PUBLIC ${CLIENT_TESTS})
target_link_libraries(e2e_support PUBLIC Qt6::Core)
target_compile_definitions(e2e_support PUBLIC
    CLIENT_BINARY="$<TARGET_FILE:client>"
    DEVSERVER_BINARY="$<TARGET_FILE:chat-devserver>"
    SOURCE_ROOT="${PROJECT_SOURCE_DIR}")

add_executable(client_e2e_tests
    ${CLIENT_TESTS}/e2e/client_e2e_test.cpp
    ${CLIENT_TESTS}/e2e/devserver_e2e_test.cpp
)
target_link_libraries(client_e2e_tests PRIVATE
    e2e_support chat_state chat_auth protocol GTest::gtest Threads::Threads)
add_dependencies(client_e2e_tests client chat-devserver)
gtest_discover_tests(client_e2e_tests DISCOVERY_MODE PRE_TEST)
include(${CLIENT_TESTS}/e2e/window.cmake)
