# The .env loader and the per-channel message history.
add_library(chat_dotenv STATIC ${CLIENT_SRC}/dotenv.cpp)
target_include_directories(chat_dotenv PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_dotenv PRIVATE protocol)

add_library(chat_history STATIC ${CLIENT_SRC}/history.cpp)
target_include_directories(chat_history PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_history PUBLIC protocol)

add_gtest(dotenv_tests
    SOURCES ${CLIENT_TESTS}/dotenv_test.cpp
    LIBS chat_dotenv GTest::gtest_main)

add_gtest(history_tests
    SOURCES ${CLIENT_TESTS}/history_test.cpp
    LIBS chat_history GTest::gtest_main)
