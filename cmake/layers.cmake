# One library per folder of client/src, and a folder's headers are visible only to the
# targets that link its library.
#
# chat_layer(<target> FOLDER <folder under client/src> SOURCES <files>
#            [PUBLIC_LINKS <libs>] [PRIVATE_LINKS <libs>])
#
# Headers are included as "<folder>/<file>.hpp". Instead of exporting the whole source
# tree, each library exports a folder of its own under the build tree that holds one
# link, named like its source folder, to that folder alone. Include paths travel along
# PUBLIC links only, so a layer that includes the header of a layer it does not link
# fails to compile: the direction in the README is kept by the build itself.
function(chat_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS")
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    get_filename_component(parent "${root}/${arg_FOLDER}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${arg_FOLDER}")
        file(CREATE_LINK "${CLIENT_SRC}/${arg_FOLDER}" "${root}/${arg_FOLDER}" SYMBOLIC)
    endif()
    add_library(${target} STATIC ${arg_SOURCES})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${arg_PUBLIC_LINKS} PRIVATE ${arg_PRIVATE_LINKS})
endfunction()
