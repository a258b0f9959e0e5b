# Imported targets for every library the project uses:
#   wx::base  - wxBase (core library)          wx::gui - wxWidgets GTK (GUI target)
#   CURL::libcurl, ZLIB::ZLIB, tarnwick::isal, tarnwick::libtar, tarnwick::zziplib,
#   nlohmann_json::nlohmann_json
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

find_program(WX_CONFIG NAMES wx-config REQUIRED)

# Turns the output of wx-config into an INTERFACE target. FindwxWidgets cannot be
# asked twice for different component sets, so we ask wx-config directly.
function(tarnwick_wx_target name components)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${components}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${components}
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(includes "")
  set(options "")
  foreach(flag IN LISTS cxxflags)
    if(flag MATCHES "^-I(.*)")
      list(APPEND includes "${CMAKE_MATCH_1}")
    elseif(flag STREQUAL "-DwxUSE_GUI=0")
      # Only the core is built without the GUI (src/CMakeLists.txt); as an interface option it
      # would leak into the GUI library through the core and hide every window class.
    else()
      list(APPEND options "${flag}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_OPTIONS "${options}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

tarnwick_wx_target(wx::base base)
if(TARNWICK_BUILD_GUI)
  tarnwick_wx_target(wx::gui "std,aui")
endif()

find_path(LIBTAR_INCLUDE_DIR libtar.h REQUIRED)
find_library(LIBTAR_LIBRARY tar REQUIRED)
add_library(tarnwick::libtar INTERFACE IMPORTED GLOBAL)
set_target_properties(tarnwick::libtar PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LIBTAR_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${LIBTAR_LIBRARY}")

# ISA-L's inflater: the gzip package archive is inflated several times faster than by zlib.
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET GLOBAL libisal)
add_library(tarnwick::isal ALIAS PkgConfig::ISAL)

pkg_check_modules(ZZIP REQUIRED IMPORTED_TARGET GLOBAL zziplib)
add_library(tarnwick::zziplib ALIAS PkgConfig::ZZIP)
