# A target sees the headers of the targets it links, and no others, so that the build holds the
# one-way rule between the folders. Headers are included with their folder, "platform/textbox.h":
# each target's include folder holds links to its own headers only, under the folder's name.
function(radix_target_headers target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.h$")
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(include "${PROJECT_BINARY_DIR}/include/${target}")
    file(REMOVE_RECURSE "${include}")
    foreach(header IN LISTS sources)
        cmake_path(GET header FILENAME name)
        file(MAKE_DIRECTORY "${include}/${folder}")
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${include}/${folder}/${name}"
            SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "${include}")
endfunction()
