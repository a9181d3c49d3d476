# The .env loader and the per-channel message history.
add_library(chat_dotenv STATIC ${CLIENT_SRC}/dotenv.cpp)
target_include_directories(chat_dotenv PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_dotenv PRIVATE protocol)

add_library(chat_history STATIC ${CLIENT_SRC}/history.cpp)
target_include_directories(chat_history PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_history PUBLIC protocol)

add_executable(dotenv_tests ${CLIENT_TESTS}/dotenv_test.cpp)
target_link_libraries(dotenv_tests PRIVATE chat_dotenv GTest::gtest_main)
gtest_discover_tests(dotenv_tests)

add_executable(history_tests ${CLIENT_TESTS}/history_test.cpp)
target_link_libraries(history_tests PRIVATE chat_history GTest::gtest_main)
gtest_discover_tests(history_tests)
