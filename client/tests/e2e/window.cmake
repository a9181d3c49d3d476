# The client in a real window under Xvfb, driven with xdotool, against chat-devserver.
# It signs in over HTTPS, so it needs a client built to reach that server's login
# service and to trust the CA the server makes in the test's data folder: a second
# build of the shell with those settings.
# The port is fixed when the client is built; each build folder gets its own, so that
# the test may run in several builds on one machine at once.
string(MD5 build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${build_hash}" 0 3 build_hash)
math(EXPR e2e_auth_port "18000 + 0x${build_hash} % 1000" OUTPUT_FORMAT DECIMAL)
set(CHAT_E2E_AUTH_PORT ${e2e_auth_port} CACHE STRING
    "Port of the login service in the window end-to-end test")
set(e2e_window_dir ${CMAKE_BINARY_DIR}/e2e-window)

# The shell is the one layer that reads the built-in settings: a copy of it with the
# test's settings is all the second build needs.
get_target_property(app_sources chat_app SOURCES)
get_target_property(app_links chat_app LINK_LIBRARIES)
get_target_property(app_includes chat_app INCLUDE_DIRECTORIES)
list(TRANSFORM app_sources PREPEND ${CLIENT_SRC}/app/)
add_library(chat_app_window_e2e STATIC ${app_sources})
target_include_directories(chat_app_window_e2e PUBLIC ${app_includes})
target_link_libraries(chat_app_window_e2e PUBLIC ${app_links})
target_compile_definitions(chat_app_window_e2e PRIVATE
    CHAT_AUTH_BASE_URL="https://localhost:${CHAT_E2E_AUTH_PORT}"
    CHAT_TLS_CA_FILE="${e2e_window_dir}/data/ca.pem")

add_executable(client_window_e2e ${CLIENT_SRC}/main.cpp)
target_link_libraries(client_window_e2e PRIVATE chat_app_window_e2e)

add_test(NAME ClientWindow.SignInChatAndSwitchChannel
    COMMAND bash ${CLIENT_TESTS}/e2e/window_e2e_test.sh
        $<TARGET_FILE:client_window_e2e> $<TARGET_FILE:chat-devserver>
        ${e2e_window_dir} ${CHAT_E2E_AUTH_PORT} ${PROJECT_SOURCE_DIR})
set_tests_properties(ClientWindow.SignInChatAndSwitchChannel PROPERTIES
    LABELS e2e TIMEOUT 300 RESOURCE_LOCK e2e_window_auth_port)
