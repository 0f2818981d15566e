# The settings store, the credential store, their two shell services and the start-up sign-out.
# Included by src/shell/CMakeLists.txt (and by the settings tests when built on their own).
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)

add_library(tn_settings STATIC
  ${CMAKE_SOURCE_DIR}/src/shell/services/scheduler.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/settings_store.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/settings_value_bounds.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/app_data_dir.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/store_service.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/credential_store.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/services/credential_store_service.cpp
  ${CMAKE_SOURCE_DIR}/src/lib/mac_install_reset.cpp
)
target_compile_options(tn_settings PRIVATE ${TN_WARNINGS})
# The two services run their blocking work on the shell's runtime (its thread pools). The shell's
# CMakeLists defines tn_runtime first; the settings tests built on their own define it here.
if(NOT TARGET tn_runtime)
  add_library(tn_runtime STATIC
    ${CMAKE_SOURCE_DIR}/src/shell/runtime/thread_pool.cpp
    ${CMAKE_SOURCE_DIR}/src/shell/runtime/runtime.cpp)
  target_compile_options(tn_runtime PRIVATE ${TN_WARNINGS})
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
  target_link_libraries(tn_runtime PUBLIC tn_common PkgConfig::GLIB)
endif()
target_link_libraries(tn_settings PUBLIC tn_common tn_runtime PkgConfig::SECRET)
