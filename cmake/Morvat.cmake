# Helpers shared by every layer: one static, position-independent library per
# folder, one GoogleTest executable per layer, one benchmark program per file.

set(MORVAT_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
set(MORVAT_DEFINES QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Each library target exports an include scope of its own: a folder of the
# build tree where only its source folder is reachable, under the path the
# includes spell ("db/Field.h"). A target therefore resolves the headers of the
# targets it links and no others. A folder holding the folder of another target
# (report holds report/preview) is linked entry by entry, leaving that one out.
# The scopes sit under the build tree, which the compiler launcher and the file
# prefix map make relative, so two clones still share cached objects.
set(MORVAT_SCOPES_DIR ${PROJECT_BINARY_DIR}/scope)
# Made again on each configure, so that a renamed or removed target leaves no
# scope behind.
file(REMOVE_RECURSE ${MORVAT_SCOPES_DIR})

# morvat_include_scope(<name>) for morvat_<name>, the target of the current
# source folder.
function(morvat_include_scope name)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(scope ${MORVAT_SCOPES_DIR}/${name})
    file(GLOB nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    if(nested)
        file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} LIST_DIRECTORIES true
            CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
        list(TRANSFORM nested REPLACE "/CMakeLists.txt$" "")
        list(REMOVE_ITEM entries ${nested})
        file(MAKE_DIRECTORY ${scope}/${folder})
        foreach(entry IN LISTS entries)
            file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${scope}/${folder}/${entry}
                SYMBOLIC)
        endforeach()
    else()
        get_filename_component(parent ${scope}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${scope}/${folder} SYMBOLIC)
    endif()
    target_include_directories(morvat_${name} PUBLIC ${scope})
endfunction()

# morvat_library(<name> [DEPENDS <targets>...])
# Creates morvat_<name> with the alias morvat::<name>; sources are added by the
# folder with target_sources().
function(morvat_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    add_library(morvat_${name} STATIC)
    add_library(morvat::${name} ALIAS morvat_${name})
    morvat_include_scope(${name})
    target_compile_options(morvat_${name} PRIVATE ${MORVAT_WARNINGS})
    target_compile_definitions(morvat_${name} PUBLIC ${MORVAT_DEFINES})
    set_target_properties(morvat_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(ARG_DEPENDS)
        target_link_libraries(morvat_${name} PUBLIC ${ARG_DEPENDS})
    endif()
endfunction()

# morvat_test(<name> SOURCES <files>... LIBS <targets>... [LABELS <labels>...] [PG])
# One executable; CTest runs it once for the backend-free tests and, with PG,
# once more for the PostgreSQL instantiations (gtest prefix "PostgreSQL/" or a
# suite named "*PostgreSQL*"), labelled "pg".
function(morvat_test name)
    cmake_parse_arguments(ARG "PG" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${MORVAT_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} morvat::test_support GTest::gtest GTest::gmock)
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    set(pg_filter "PostgreSQL/*:*PostgreSQL*")
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${pg_filter})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    if(ARG_PG)
        add_test(NAME ${name}_pg COMMAND ${name} --gtest_filter=${pg_filter})
        set_tests_properties(${name}_pg PROPERTIES LABELS "pg"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    endif()
endfunction()

# morvat_benchmark(<name> SOURCES <files>... LIBS <targets>...)
function(morvat_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${MORVAT_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
