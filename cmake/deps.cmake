# Third-party code comes from Debian packages at build time, never from the tree.

# Boost headers: a folder holding only a link to /usr/include/boost, so that
# the rest of the host's /usr/include (glibc) stays out of the mingw build.
set(TARROW_BOOST_SHIM "${CMAKE_BINARY_DIR}/boost-shim")
file(MAKE_DIRECTORY "${TARROW_BOOST_SHIM}")
if(NOT EXISTS "${TARROW_BOOST_SHIM}/boost")
  file(CREATE_LINK /usr/include/boost "${TARROW_BOOST_SHIM}/boost" SYMBOLIC)
endif()
add_library(boost_headers INTERFACE)
target_include_directories(boost_headers SYSTEM INTERFACE "${TARROW_BOOST_SHIM}")
target_compile_definitions(boost_headers INTERFACE BOOST_ALL_NO_LIB BOOST_USE_WINDOWS_H)

# easylogging++: Debian ships its .cc beside the header; we compile it ourselves.
set(TARROW_ELPP_DIR "${CMAKE_BINARY_DIR}/elpp")
file(MAKE_DIRECTORY "${TARROW_ELPP_DIR}")
configure_file(/usr/include/easylogging++.h "${TARROW_ELPP_DIR}/easylogging++.h" COPYONLY)
configure_file(/usr/include/easylogging++.cc "${TARROW_ELPP_DIR}/easylogging++.cc" COPYONLY)
add_library(easylogging STATIC "${TARROW_ELPP_DIR}/easylogging++.cc")
target_include_directories(easylogging SYSTEM PUBLIC "${TARROW_ELPP_DIR}")
target_compile_definitions(easylogging PUBLIC
  ELPP_THREAD_SAFE ELPP_NO_DEFAULT_LOG_FILE ELPP_DEFAULT_LOGGER="trivial"
  ELPP_NO_CHECK_MACROS ELPP_DISABLE_DEFAULT_CRASH_HANDLING ELPP_WINSOCK2)
target_compile_options(easylogging PRIVATE -w)
target_link_libraries(easylogging PUBLIC ws2_32)

# 7-Zip's extract-only 7z handler, built from Debian's 7zip source package.
include(${CMAKE_CURRENT_LIST_DIR}/sevenzip.cmake OPTIONAL)

# googletest from Debian's source, built with this toolchain.
if(TARROW_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
