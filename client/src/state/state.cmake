# The client state and its operations, update with the form handlers, and the
# keyboard shortcuts.
add_library(chat_state STATIC
    ${CLIENT_SRC}/state/state.cpp
    ${CLIENT_SRC}/state/server_packet.cpp
    ${CLIENT_SRC}/state/channel_switch.cpp
    ${CLIENT_SRC}/state/send_message.cpp
    ${CLIENT_SRC}/state/white_space.cpp
)
target_include_directories(chat_state PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_state PUBLIC protocol chat_net chat_history chat_images chat_dotenv)

add_library(chat_update STATIC
    ${CLIENT_SRC}/ui/update.cpp
    ${CLIENT_SRC}/ui/login_form_update.cpp
    ${CLIENT_SRC}/ui/create_channel_modal_update.cpp
)
target_include_directories(chat_update PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_update PUBLIC chat_state chat_auth chat_image_io)
target_compile_definitions(chat_update PUBLIC
    CHAT_AUTH_BASE_URL="${CHAT_AUTH_BASE_URL}" CHAT_TLS_CA_FILE="${CHAT_TLS_CA_FILE}")

add_library(chat_keyboard STATIC
    ${CLIENT_SRC}/keyboard.hpp
    ${CLIENT_SRC}/keyboard.cpp
)
target_include_directories(chat_keyboard PUBLIC ${CLIENT_SRC})
# A Message may hold a packet sender, so whatever builds or drops one links chat_net.
target_link_libraries(chat_keyboard PUBLIC chat_net Qt6::Gui Qt6::Widgets)

add_gtest(state_tests
    SOURCES ${CLIENT_TESTS}/state_test.cpp
    LIBS chat_state GTest::gtest_main)

add_gtest(update_tests
    SOURCES ${CLIENT_TESTS}/update_test.cpp
    LIBS chat_update GTest::gtest_main)

add_gtest(keyboard_tests
    SOURCES ${CLIENT_TESTS}/keyboard_test.cpp
    LIBS chat_keyboard qt_test_main Qt6::Test)
