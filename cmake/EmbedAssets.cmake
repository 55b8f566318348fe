# vivozezaz_embed_assets(<target> HEADER <relative/header.h> ASSETS <symbol> <file> [<symbol> <file>...])
#
# Builds a static library <target> holding each file as `const unsigned char <symbol>[]` with a
# matching `<symbol>Size`, all in namespace vivozezaz, declared in
# ${CMAKE_BINARY_DIR}/generated/<relative/header.h>. Files may themselves be outputs of other custom
# commands of the same directory.
function(vivozezaz_embed_assets target)
    cmake_parse_arguments(ARG "" "HEADER" "ASSETS" ${ARGN})
    list(LENGTH ARG_ASSETS count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "vivozezaz_embed_assets(${target}): ASSETS needs symbol/file pairs")
    endif()

    set(generated ${CMAKE_BINARY_DIR}/generated)
    set(source_dir ${generated}/embedded_sources/${target})
    file(MAKE_DIRECTORY ${source_dir})
    get_filename_component(header_dir ${generated}/${ARG_HEADER} DIRECTORY)
    file(MAKE_DIRECTORY ${header_dir})

    set(sources)
    set(symbols)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_ASSETS ${i} symbol)
        list(GET ARG_ASSETS ${j} file)
        set(out ${source_dir}/${symbol}.cpp)
        add_custom_command(
            OUTPUT ${out}
            COMMAND vivozezaz_embed_asset --source ${out} ${symbol} ${file}
            DEPENDS vivozezaz_embed_asset ${file}
            COMMENT "Embedding ${symbol}"
            VERBATIM)
        list(APPEND sources ${out})
        list(APPEND symbols ${symbol})
    endforeach()

    set(header ${generated}/${ARG_HEADER})
    add_custom_command(
        OUTPUT ${header}
        COMMAND vivozezaz_embed_asset --header ${header} ${symbols}
        DEPENDS vivozezaz_embed_asset
        COMMENT "Declaring ${symbols}"
        VERBATIM)

    add_library(${target} STATIC ${sources} ${header})
    target_include_directories(${target} PUBLIC ${generated})
endfunction()
