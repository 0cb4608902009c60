# Shared build settings: one warnings target and helpers that make one static library per source
# folder and one GoogleTest executable per test folder.

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>
    $<$<BOOL:${LUMICORDER2_WERROR}>:-Werror>)

# lumicorder2_add_library(NAME [PUBLIC deps...] [PRIVATE deps...])
# Builds every .cpp of the calling folder into the static library NAME.
function(lumicorder2_add_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
    if(NOT sources)
        # A folder of headers only.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE project_warnings ${ARG_PRIVATE})
endfunction()

# lumicorder2_add_tests(FOLDER [LIBS libs...])
# Builds every *.cpp of the calling test folder into FOLDER_tests and registers its tests with
# CTest, labelled with the folder name. Tests whose suite or name contains "Statistical" also
# carry the label "statistical", those containing "Slow" the label "slow", those containing
# "Physics" (renders checked against analytic answers and the reference path tracer) the label
# "physics". NO_GTEST_MAIN: the folder brings its own main; ENVIRONMENT: variables set for every
# test. Every test program links test_support, the helpers shared by all test folders (tests/support).
function(lumicorder2_add_tests folder)
    cmake_parse_arguments(ARG "NO_GTEST_MAIN" "" "LIBS;ENVIRONMENT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target ${folder}_tests)
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock
        project_warnings)
    if(NOT ARG_NO_GTEST_MAIN)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${target} PRIVATE
        LUMICORDER2_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    set(properties LABELS ${folder})
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target}
        TEST_FILTER "-*Statistical*:*Slow*:*Physics*"
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${properties}
        DISCOVERY_TIMEOUT 60)
    # Statistical tests run as one CTest test per folder, so that they carry their extra label; a
    # folder gets such an entry only when one of its test names holds the word. Slow and physics
    # tests run as one CTest test each (named FOLDER_KIND.SUITE.NAME), so that they carry their
    # labels and the longest of them, minutes each, run side by side.
    set(text "")
    foreach(source ${sources})
        file(READ ${source} content)
        string(APPEND text "${content}")
    endforeach()
    string(REGEX MATCHALL "TEST\\([A-Za-z0-9_]+, [A-Za-z0-9_]+\\)" declarations "${text}")
    foreach(declaration ${declarations})
        string(REGEX REPLACE "TEST\\(([A-Za-z0-9_]+), ([A-Za-z0-9_]+)\\)" "\\1.\\2" test
            "${declaration}")
        if(test MATCHES "Physics")
            set(kind physics)
        elseif(test MATCHES "Slow")
            set(kind slow)
        else()
            continue()
        endif()
        add_test(NAME ${folder}_${kind}.${test} COMMAND ${target} --gtest_filter=${test})
        set_tests_properties(${folder}_${kind}.${test} PROPERTIES LABELS "${folder};${kind}")
        if(ARG_ENVIRONMENT)
            set_tests_properties(${folder}_${kind}.${test} PROPERTIES
                ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
    endforeach()
    if(text MATCHES "(TEST|TEST_F|TEST_P|INSTANTIATE_TEST_SUITE_P)\\([^)]*Statistical")
        add_test(NAME ${folder}_statistical COMMAND ${target}
            --gtest_filter=*Statistical*-*Slow*:*Physics*)
        set_tests_properties(${folder}_statistical PROPERTIES LABELS "${folder};statistical")
        if(ARG_ENVIRONMENT)
            set_tests_properties(${folder}_statistical PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
    endif()
endfunction()
