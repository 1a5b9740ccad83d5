# The libraries as a CMake package. `cmake --install BUILD --prefix P` puts
# their headers (under the paths the code includes them by: "deal/dealer.h")
# and static libraries into P; a game project then says
#   find_package(Kordalia REQUIRED)
#   target_link_libraries(game PRIVATE Kordalia::tournament)
# and each target brings the targets and third-party libraries it links.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# Kordalia::pictures and, on Windows, Kordalia::ui are the rest of platform/:
# the picture classes and the windows, which the tournament and the controls link.
set(kordalia_package_targets
    kordalia_platform kordalia_pictures kordalia_messages kordalia_store kordalia_deal kordalia_tournament
    kordalia_controls)
if(TARGET kordalia_ui)
  list(APPEND kordalia_package_targets kordalia_ui)
endif()

foreach(target IN LISTS kordalia_package_targets)
  string(REGEX REPLACE "^kordalia_" "" name "${target}")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
endforeach()
# What the build sets for every file, a game needs for the headers: the
# language and, on Windows, the definitions <windows.h> was included with.
set_property(TARGET kordalia_platform APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
if(WIN32)
  foreach(definition UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
    set_property(TARGET kordalia_platform APPEND PROPERTY
      INTERFACE_COMPILE_DEFINITIONS "$<INSTALL_INTERFACE:${definition}>")
  endforeach()
endif()
# And what every program of the build links with, linking the libraries'
# objects needs (-fno-lto beside the fat LTO objects of the Windows build).
get_directory_property(link_options DIRECTORY "${CMAKE_SOURCE_DIR}" LINK_OPTIONS)
foreach(option IN LISTS link_options)
  set_property(TARGET kordalia_platform APPEND PROPERTY INTERFACE_LINK_OPTIONS "$<INSTALL_INTERFACE:${option}>")
endforeach()

install(TARGETS ${kordalia_package_targets} EXPORT KordaliaTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT KordaliaTargets NAMESPACE Kordalia:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kordalia)

# The third-party packages whose targets (JPEG::JPEG, ...) the libraries link,
# read from the targets themselves, so that the config finds what they link
# today and nothing else.
set(kordalia_package_dependencies "")
foreach(target IN LISTS kordalia_package_targets)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(item IN LISTS links interface_links)
    if(item MATCHES "^(\\$<LINK_ONLY:)?([A-Za-z0-9_]+)::")
      list(APPEND kordalia_package_dependencies ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES kordalia_package_dependencies)

configure_package_config_file(cmake/KordaliaConfig.cmake.in "${CMAKE_BINARY_DIR}/package/KordaliaConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kordalia)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/package/KordaliaConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/package/KordaliaConfig.cmake" "${CMAKE_BINARY_DIR}/package/KordaliaConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kordalia)

# The headers of the libraries' folders. Those for Windows only (platform/win32/
# and whatever includes <windows.h> or one of them) are left out of the native
# package, and the headers the libraries share only among their own sources
# (the picture decoders', the unscrambler's and the dealer's) are not part of
# the interface.
function(kordalia_install_headers)
  set(headers "")
  foreach(folder platform messages store deal tournament controls)
    file(GLOB_RECURSE found RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    list(APPEND headers ${found})
  endforeach()
  list(REMOVE_ITEM headers platform/pictures/decoding.h store/unscramble_chunks.h deal/dealing_ways.h)
  if(NOT WIN32)
    set(windows_includes "<windows\\.h>|\"platform/win32/")
    while(TRUE)
      set(found "")
      foreach(header IN LISTS headers)
        file(STRINGS "${CMAKE_SOURCE_DIR}/${header}" includes REGEX "^#include (${windows_includes})")
        if(header MATCHES "^platform/win32/" OR includes)
          list(APPEND found ${header})
        endif()
      endforeach()
      if(NOT found)
        break()
      endif()
      list(REMOVE_ITEM headers ${found})
      string(REPLACE "." "\\." found "${found}")
      list(JOIN found "|" found)
      string(APPEND windows_includes "|\"(${found})\"")
    endwhile()
  endif()
  foreach(header IN LISTS headers)
    get_filename_component(folder "${header}" DIRECTORY)
    install(FILES "${CMAKE_SOURCE_DIR}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${folder}")
  endforeach()
endfunction()
kordalia_install_headers()
