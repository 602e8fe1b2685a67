# ulakhan_library(NAME DEPS...): one static library per folder under src/, sources found by glob
# so that adding a file needs no edit here.
function(ulakhan_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Backend files are picked by the folder's own CMakeLists.
  list(FILTER _srcs EXCLUDE REGEX "_(x11|win|noop|posix)\\.cpp$")
  add_library(ulakhan_${name} STATIC ${_srcs})
  target_include_directories(ulakhan_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(ulakhan_${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# ulakhan_test(NAME LIBS...): one GoogleTest executable per tests/ folder. Its main makes a
# QCoreApplication unless the folder has a main.cpp of its own (window tests need QApplication).
function(ulakhan_test name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT ULAKHAN_LOCAL_SERVERS)
    # Without the local servers, a file that uses one (directly or through its fixture) is
    # left out, and so is every file that includes such a fixture.
    set(_needs_server "LocalServer")
    foreach(_pass 1 2)
      foreach(_src ${_srcs})
        file(READ ${_src} _text)
        if(_text MATCHES "${_needs_server}")
          get_filename_component(_base ${_src} NAME)
          list(REMOVE_ITEM _srcs ${_src})
          if(_base MATCHES "\\.h$")
            string(REPLACE "." "\\." _base "${_base}")
            string(APPEND _needs_server "|\"${_base}\"")
          endif()
        endif()
      endforeach()
    endforeach()
  endif()
  if(NOT _srcs MATCHES "\\.cpp")
    return()
  endif()
  add_executable(test_${name} ${_srcs})
  target_link_libraries(test_${name} PRIVATE ${ARGN} ulakhan_testsupport GTest::gtest GTest::gmock)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(test_${name} PRIVATE ulakhan_testmain_core)
  endif()
  if(CMAKE_CROSSCOMPILING)
    return()  # run on the target system (scripts/test-windows), not by this build's ctest
  endif()
  # ULAKHAN_TEST_PROPERTIES, when the caller sets it, adds test properties (a resource lock).
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name} ${ULAKHAN_TEST_PROPERTIES})
endfunction()
