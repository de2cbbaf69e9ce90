# Every target takes the sources of its folder, so adding a file needs no edit here.
function(rvq_glob_sources out dir)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A library of the sources in `dir`; header-only while the folder has no source file.
function(rvq_library name kind dir)
    rvq_glob_sources(sources ${dir})
    if(sources)
        add_library(${name} ${kind} ${sources})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    set(RVQ_SCOPE_${name} ${scope} PARENT_SCOPE)
endfunction()

# One GoogleTest executable for the test files of `dir`, registered with CTest.
function(rvq_test name dir)
    rvq_glob_sources(sources ${dir})
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        RVQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        RVQ_BINARY_DIR="${CMAKE_BINARY_DIR}"
        RVQ_SERVER_BINARY="$<TARGET_FILE:rvq-config-server>")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
