# The connection task: packet channel, event queue, line framing and the Asio task.
add_library(chat_net STATIC
    ${CLIENT_SRC}/net/packet_queue.cpp
    ${CLIENT_SRC}/net/packet_sender.cpp
)
target_include_directories(chat_net PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_net PUBLIC protocol chat_dotenv asio)
