# Inline pictures (tag scan, download, decode) and the login request.

# The libcurl setup shared by picture downloads and the login request. libcurl itself
# is loaded on first use (curl_on_demand.cpp), so nothing links it.
add_library(chat_curl STATIC ${CLIENT_SRC}/curl_common.cpp ${CLIENT_SRC}/curl_on_demand.cpp)
target_include_directories(chat_curl PUBLIC ${CLIENT_SRC} ${CURL_INCLUDE_DIRS})
target_link_libraries(chat_curl PUBLIC ${CMAKE_DL_LIBS})

add_library(chat_images STATIC ${CLIENT_SRC}/images.cpp)
target_include_directories(chat_images PUBLIC ${CLIENT_SRC})

add_library(chat_image_io STATIC
    ${CLIENT_SRC}/image_fetch.cpp
    ${CLIENT_SRC}/image_decode.cpp
)
target_link_libraries(chat_image_io PUBLIC chat_images Qt6::Gui PRIVATE chat_curl)

# The registered HTTP reason phrases, for the login failure text and the demo server.
add_library(chat_http_status STATIC ${CLIENT_SRC}/auth/reason_phrase.cpp)
target_include_directories(chat_http_status PUBLIC ${CLIENT_SRC}/auth)

add_library(chat_auth STATIC ${CLIENT_SRC}/auth/login.cpp)
target_include_directories(chat_auth PUBLIC ${CLIENT_SRC})
target_link_libraries(chat_auth PUBLIC protocol PRIVATE chat_http_status chat_curl)

# In-process HTTP and HTTPS server for tests, with a CA generated for the run; picture fixtures.
add_library(chat_test_support STATIC
    ${CLIENT_TESTS}/support/http_test_server.cpp
    ${CLIENT_TESTS}/support/test_certificates.cpp
    ${CLIENT_TESTS}/support/png_claiming.cpp
)
target_include_directories(chat_test_support PUBLIC ${CLIENT_TESTS}/support)
target_link_libraries(chat_test_support PUBLIC asio OpenSSL::SSL OpenSSL::Crypto devserver_certificates)

add_gtest(images_tests
    SOURCES ${CLIENT_TESTS}/images_test.cpp
    LIBS chat_images GTest::gtest_main)

add_gtest(image_fetch_tests
    SOURCES ${CLIENT_TESTS}/image_fetch_test.cpp
    LIBS chat_image_io chat_test_support GTest::gtest_main)

add_gtest(image_decode_tests
    SOURCES ${CLIENT_TESTS}/image_decode_test.cpp
    LIBS chat_image_io chat_test_support GTest::gtest_main)

add_gtest(login_tests
    SOURCES ${CLIENT_TESTS}/login_test.cpp
    LIBS chat_auth chat_test_support GTest::gtest_main)
