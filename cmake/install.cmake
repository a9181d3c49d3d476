# `cmake --install build [--prefix DIR]`: the client as bin/chat-client with its data
# folder, icons, menu entry, AppStream data and manual page (component "client"), and
# the demo server as bin/chat-devserver (component "devserver"; the Debian package
# leaves it out). The client reads assets/loading_image.png from its working directory,
# or else from ../share/chat-client/ seen from its own folder, so the data folder stays
# at share/ (not CMAKE_INSTALL_DATADIR).
#
# The installed program is chat-client, not the build's "client": a command of that
# name in a shared bin/ would be anybody's. Its window class stays "client" (main()
# fixes the program name), which the menu entry's StartupWMClass names.
include(GNUInstallDirs)

set(CHAT_INSTALL_HOST "" CACHE STRING
    "Chat server (host:port) the menu entry starts the client with; empty: HOST from ~/.env")
if(CHAT_INSTALL_HOST AND NOT CHAT_INSTALL_HOST MATCHES "^[][A-Za-z0-9.:_-]+$")
    message(FATAL_ERROR "CHAT_INSTALL_HOST must be address-or-name:port, not '${CHAT_INSTALL_HOST}'")
endif()

set(chat_data_dir share/chat-client)
set(chat_desktop_dir ${PROJECT_SOURCE_DIR}/desktop)

# Not install(TARGETS): that cannot rename. The client links no library of this build,
# so there is no build-tree RPATH to take out.
install(PROGRAMS $<TARGET_FILE:client> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME chat-client COMPONENT client)
install(TARGETS chat-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devserver)
install(FILES ${PROJECT_SOURCE_DIR}/assets/loading_image.png
              ${PROJECT_SOURCE_DIR}/assets/loading_image@2x.png
        DESTINATION ${chat_data_dir}/assets COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/assets/chat-client.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)
foreach(size 48x48 128x128)
    install(FILES ${chat_desktop_dir}/icons/${size}/chat-client.png
            DESTINATION share/icons/hicolor/${size}/apps COMPONENT client)
endforeach()
install(FILES ${chat_desktop_dir}/org.example.chat_client.metainfo.xml
        DESTINATION share/metainfo COMPONENT client)
install(FILES ${chat_desktop_dir}/chat-client.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)

# The menu entry and its launcher name absolute paths, so they are written when
# installing: only then is the prefix known (`--prefix` may replace the configured one).
install(CODE "
    set(chat_install_host [==[${CHAT_INSTALL_HOST}]==])
    set(chat_bin_dir [==[${CMAKE_INSTALL_BINDIR}]==])
    set(chat_libexec_dir [==[${CMAKE_INSTALL_LIBEXECDIR}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/menu_entry.cmake]==])
    set(chat_auth_base_url [==[${CHAT_AUTH_BASE_URL}]==])
    set(chat_tls_ca_file [==[${CHAT_TLS_CA_FILE}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/demo_install_warning.cmake]==])
" COMPONENT client)

add_test(NAME Install.ProgramsDataAndDesktopEntry
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/install_test.sh ${CMAKE_BINARY_DIR}
        ${CMAKE_BINARY_DIR}/install-test ${PROJECT_SOURCE_DIR})
set_tests_properties(Install.ProgramsDataAndDesktopEntry PROPERTIES LABELS e2e)
