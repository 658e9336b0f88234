# Small helpers shared by every CMakeLists of the tree.

# kz_warnings(<target>): the warning level of the whole code base. An
# aggregate initialised with its leading members leaves the others to their
# default initialisers on purpose (requests, options, table rows), so that
# warning is off.
function(kz_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endfunction()

# kz_add_tests(<name> SOURCES <files...> LIBRARIES <targets...> [GUI])
#
# One test executable per library keeps the build lean: every *_test.cpp of a
# library goes into the one executable named <name>. GUI selects the test main
# that creates a QApplication (widgets, printing) instead of a QCoreApplication.
function(kz_add_tests name)
    if(NOT KZ_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    kz_warnings(${name})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kz_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE kz_test_main_core)
    endif()
    # Qt Test drives widgets with synthetic keys and clicks.
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock Qt6::Test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kz_common_library(<folder> [BELOW <folders...>] [CORE_ONLY]) is the table of
# the libraries below the programs (common/CMakeLists.txt): a production file of
# <folder> may include its own library and the folders listed BELOW, never a
# program's folder; a CORE_ONLY library includes no Qt Gui or Widgets header.
# scripts/check_includes.py reads these lines; here they only name folders
# that must exist.
function(kz_common_library folder)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
        message(FATAL_ERROR "kz_common_library: no folder ${folder}")
    endif()
endfunction()

# kz_forbid_screen_targets(<target>): no screen below the programs. The library
# names no Qt Gui or Widgets target, and none of the libraries it links brings
# Qt Widgets with it; configuring fails otherwise.
function(kz_forbid_screen_targets target)
    set(seen)
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(direct ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        set(links)
        foreach(list_var direct interface)
            if(${list_var})
                list(APPEND links ${${list_var}})
            endif()
        endforeach()
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(current STREQUAL target AND link MATCHES "^Qt6?::(Gui|Widgets|PrintSupport)$")
                message(FATAL_ERROR "${target} links ${link}: it must stay Qt Core only")
            endif()
            if(link MATCHES "^Qt6?::(Widgets|PrintSupport)$" OR link STREQUAL "kzcommon_ui")
                if(current STREQUAL target)
                    message(FATAL_ERROR "${target} links ${link}: it must stay without windows")
                endif()
                message(FATAL_ERROR "${target} links ${current}, which brings ${link}: it must stay without windows")
            endif()
            if(NOT link MATCHES "^Qt6?::")
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
endfunction()
