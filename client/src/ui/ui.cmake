# The screens: root view, login form, main screen with its bars and chat pane, the
# create-channel form, and the theme.

# The chat history widget of the chat pane has its own file beside this one.
if(NOT TARGET chat_history_view)
    include(${CMAKE_CURRENT_LIST_DIR}/history_view.cmake OPTIONAL)
endif()

add_library(chat_ui STATIC
    ${CLIENT_SRC}/ui/theme.cpp
    ${CLIENT_SRC}/ui/side_bar.cpp
    ${CLIENT_SRC}/ui/channel_bar.cpp
    ${CLIENT_SRC}/ui/member_bar.cpp
    ${CLIENT_SRC}/ui/chat_pane.cpp
    ${CLIENT_SRC}/ui/server_view.cpp
    ${CLIENT_SRC}/ui/login_form.cpp
    ${CLIENT_SRC}/ui/create_channel_modal.cpp
    ${CLIENT_SRC}/ui/waiting_screen.cpp
    ${CLIENT_SRC}/ui/root_view.cpp
)
target_include_directories(chat_ui PUBLIC ${CLIENT_SRC})
# A Message may carry a packet sender, so whatever builds or drops one links chat_net.
target_link_libraries(chat_ui PUBLIC chat_history_view chat_state chat_net protocol Qt6::Widgets)

add_gtest(ui_tests
    SOURCES
        ${CLIENT_TESTS}/ui_fixture.cpp
        ${CLIENT_TESTS}/ui_screen_test.cpp
        ${CLIENT_TESTS}/ui_login_form_test.cpp
        ${CLIENT_TESTS}/ui_main_screen_test.cpp
        ${CLIENT_TESTS}/ui_create_channel_modal_test.cpp
    LIBS chat_ui qt_test_main Qt6::Test GTest::gmock)
