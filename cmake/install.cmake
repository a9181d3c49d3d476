# `cmake --install build [--prefix DIR]`: the client and the demo server in bin/, the
# client's data folder under share/chat-client/ and a desktop entry that starts the
# client in that folder. The client reads assets/loading_image.png relative to its
# working directory, and looks for a .env there and in the folders above it.
include(GNUInstallDirs)

set(CHAT_INSTALL_HOST "" CACHE STRING
    "Chat server (host:port) written to the installed .env; empty: no .env is installed")

# Kept as share/ (not CMAKE_INSTALL_DATADIR): the desktop entry below names the same path.
set(chat_data_dir share/chat-client)

install(TARGETS client chat-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/loading_image.png
              ${PROJECT_SOURCE_DIR}/assets/loading_image@2x.png
        DESTINATION ${chat_data_dir}/assets)
install(FILES ${PROJECT_SOURCE_DIR}/assets/chat-client.svg
        DESTINATION share/icons/hicolor/scalable/apps)
if(CHAT_INSTALL_HOST)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/install.env "HOST=${CHAT_INSTALL_HOST}\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install.env DESTINATION ${chat_data_dir}
            RENAME .env)
endif()

# The entry names absolute paths, so it is written when installing: only then is the
# prefix known (`--prefix` may replace the configured one). DESTDIR is where the tree is
# staged, not where it will live, so it is left out of the paths inside the file.
# StartupWMClass is the class of the client's window (its program name, "client"), by
# which a desktop ties the open window to the entry.
install(CODE "set(chat_install_host \"${CHAT_INSTALL_HOST}\")")
install(CODE [[
    set(prefix "${CMAKE_INSTALL_PREFIX}")
    set(entry "$ENV{DESTDIR}${prefix}/share/applications/chat-client.desktop")
    file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=Chat client
Comment=Channels, members and messages of a chat server
Exec=${prefix}/bin/client
Path=${prefix}/share/chat-client
Icon=chat-client
StartupWMClass=client
Terminal=false
Categories=Network;Chat;InstantMessaging;
")
    message(STATUS "Installing: ${entry}")
    # Without HOST the client stops right after it starts; from a menu that looks like
    # a window that never opens.
    set(env_file "$ENV{DESTDIR}${prefix}/share/chat-client/.env")
    if(NOT chat_install_host AND NOT EXISTS "${env_file}")
        message(NOTICE "The menu entry needs HOST: write HOST=address:port into "
                       "${prefix}/share/chat-client/.env, or configure with "
                       "-DCHAT_INSTALL_HOST=address:port and install again.")
    endif()
]])

add_test(NAME Install.ProgramsDataAndDesktopEntry
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/install_test.sh ${CMAKE_BINARY_DIR}
        ${CMAKE_BINARY_DIR}/install-test)
