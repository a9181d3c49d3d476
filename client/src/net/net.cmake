# The connection task: packet channel, event queue, line framing and the Asio task.
add_library(chat_net STATIC
    ${CLIENT_SRC}/net/conn_event.cpp
    ${CLIENT_SRC}/net/connection.cpp
    ${CLIENT_SRC}/net/connection_task.cpp
    ${CLIENT_SRC}/net/event_queue.cpp
    ${CLIENT_SRC}/net/host_address.cpp
    ${CLIENT_SRC}/net/line_reader.cpp
    ${CLIENT_SRC}/net/packet_queue.cpp
    ${CLIENT_SRC}/net/packet_sender.cpp
)
target_include_directories(chat_net PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_net PUBLIC protocol chat_dotenv asio)

# Real sockets on 127.0.0.1: each test plays the chat server itself.
add_gtest(net_tests
    SOURCES
        ${CLIENT_TESTS}/net_test_server.cpp
        ${CLIENT_TESTS}/net_connection_test.cpp
        ${CLIENT_TESTS}/net_host_address_test.cpp
        ${CLIENT_TESTS}/net_line_reader_test.cpp
        ${CLIENT_TESTS}/net_queues_test.cpp
    LIBS chat_net GTest::gtest_main
    INCLUDES ${CLIENT_TESTS})
