# The chat history view: custom-painted message blocks of the current channel.
add_library(chat_history_view STATIC
    ${CLIENT_SRC}/ui/chat_history_view.hpp
    ${CLIENT_SRC}/ui/chat_history_view.cpp
    ${CLIENT_SRC}/ui/message_block.cpp
    ${CLIENT_SRC}/ui/history_pixmap_cache.cpp
    ${CLIENT_SRC}/ui/history_height_index.cpp
    ${CLIENT_SRC}/ui/history_channel_book.cpp
    ${CLIENT_SRC}/ui/history_auto_scroll.cpp
)
target_include_directories(chat_history_view PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_history_view PUBLIC chat_history chat_images chat_image_io Qt6::Widgets)

# The tests move into the source tree to find assets/loading_image.png as the program does.
add_gtest(history_view_tests
    SOURCES ${CLIENT_TESTS}/history_view_test.cpp
    LIBS chat_history_view chat_net qt_test_main Qt6::Test)
target_compile_definitions(history_view_tests PRIVATE CHAT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
