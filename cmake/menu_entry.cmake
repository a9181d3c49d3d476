# Writes the menu entry and the launcher it runs, at install time (included from the
# install script, or run with `cmake -P` by the install test). Reads:
#   CMAKE_INSTALL_PREFIX   where the tree will live; $ENV{DESTDIR} is where it is staged
#                          now, so it is left out of the paths inside the files
#   chat_bin_dir, chat_libexec_dir   relative to the prefix
#   chat_install_host      empty, or the HOST the menu entry starts the client with
#
# A menu starts programs in a directory of its own choosing, and without HOST the
# client signs in and then stops with a line on a terminal nobody sees. The launcher
# starts it in the home directory, as a terminal opened from the desktop would, so that
# the .env lookup (the working directory, then each folder above it) finds ~/.env.
if(chat_install_host AND NOT chat_install_host MATCHES "^[][A-Za-z0-9.:_-]+$")
    message(FATAL_ERROR "not a HOST for the menu entry: '${chat_install_host}'")
endif()

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(client "${prefix}/${chat_bin_dir}/chat-client")
set(launcher "${prefix}/${chat_libexec_dir}/chat-client/start-in-home")
set(entry "${prefix}/share/applications/chat-client.desktop")

if(chat_install_host)
    # The session's own HOST still wins; a ~/.env cannot, since the environment comes
    # before .env for the client.
    set(fixed_host "[ -n \"\${HOST:-}\" ] || export HOST='${chat_install_host}'\n")
else()
    set(fixed_host "")
endif()
# The client is found from the launcher's own folder, so that a tree unpacked elsewhere
# (a scratch root) starts its own client.
file(RELATIVE_PATH client_from_launcher "${prefix}/${chat_libexec_dir}/chat-client" "${client}")
file(WRITE "$ENV{DESTDIR}${launcher}" "#!/bin/sh
# The menu entry's command: the client in the home directory, so that ~/.env (or a
# .env in a folder above it) gives it HOST and TOKEN.
here=\$(CDPATH= cd -- \"\$(dirname -- \"\$0\")\" && pwd) || exit 1
cd \"\$HOME\" 2>/dev/null || cd /
${fixed_host}exec \"\$here/${client_from_launcher}\"
")
file(CHMOD "$ENV{DESTDIR}${launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# StartupWMClass is the class of the client's window, by which a desktop ties the open
# window to the entry (and so to its icon).
file(WRITE "$ENV{DESTDIR}${entry}" "[Desktop Entry]
Type=Application
Name=Chat client
GenericName=Chat
Comment=Channels, members and messages of a chat server
Keywords=chat;messages;channels;
Exec=${launcher}
Icon=chat-client
StartupWMClass=client
Terminal=false
Categories=Network;Chat;InstantMessaging;
")
foreach(written "${launcher}" "${entry}")
    message(STATUS "Installing: $ENV{DESTDIR}${written}")
    # Listed in install_manifest.txt like every other installed file.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${written}")
endforeach()

if(NOT chat_install_host)
    message(NOTICE "The menu entry starts the client in the home directory: write "
                   "HOST=address:port (and TOKEN=... if wanted) into ~/.env, or configure "
                   "with -DCHAT_INSTALL_HOST=address:port and install again.")
endif()
