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
