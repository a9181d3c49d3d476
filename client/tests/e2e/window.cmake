# The client in a real window under Xvfb, driven with xdotool, against chat-devserver.
# It signs in over HTTPS, so it needs a client built to reach that server's login
# service and to trust the CA the server makes in the test's data folder: a second
# build of the settings-dependent layers (update and shell) with those settings.
# The port is fixed when the client is built; each build folder gets its own, so that
# the test may run in several builds on one machine at once.
string(MD5 build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${build_hash}" 0 3 build_hash)
math(EXPR e2e_auth_port "18000 + 0x${build_hash} % 1000" OUTPUT_FORMAT DECIMAL)
set(CHAT_E2E_AUTH_PORT ${e2e_auth_port} CACHE STRING
    "Port of the login service in the window end-to-end test")
set(e2e_window_dir ${CMAKE_BINARY_DIR}/e2e-window)

function(copy_with_settings target copy)
    get_target_property(sources ${target} SOURCES)
    get_target_property(links ${target} LINK_LIBRARIES)
    list(TRANSFORM links REPLACE "^chat_update$" chat_update_window_e2e)
    add_library(${copy} STATIC ${sources})
    target_include_directories(${copy} PUBLIC ${CLIENT_SRC})
    target_link_libraries(${copy} PUBLIC ${links})
endfunction()

copy_with_settings(chat_update chat_update_window_e2e)
target_compile_definitions(chat_update_window_e2e PUBLIC
    CHAT_AUTH_BASE_URL="https://localhost:${CHAT_E2E_AUTH_PORT}"
    CHAT_TLS_CA_FILE="${e2e_window_dir}/data/ca.pem")
copy_with_settings(chat_app chat_app_window_e2e)

add_executable(client_window_e2e ${CLIENT_SRC}/main.cpp)
target_link_libraries(client_window_e2e PRIVATE chat_app_window_e2e)

add_test(NAME ClientWindow.SignInChatAndSwitchChannel
    COMMAND bash ${CLIENT_TESTS}/e2e/window_e2e_test.sh
        $<TARGET_FILE:client_window_e2e> $<TARGET_FILE:chat-devserver>
        ${e2e_window_dir} ${CHAT_E2E_AUTH_PORT} ${PROJECT_SOURCE_DIR})
set_tests_properties(ClientWindow.SignInChatAndSwitchChannel PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK e2e_window_auth_port)
