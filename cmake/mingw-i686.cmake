# Cross-compiling for 32-bit Windows with mingw-w64 (posix thread model, so that
# std::mutex and GoogleTest are available).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
# The target's headers, libraries and packages are searched only under these
# roots: the static libraries scripts/setup.sh cross-builds, mingw-w64's own,
# and any given with -DCMAKE_FIND_ROOT_PATH (an installed Kordalia package).
get_filename_component(kordalia_mingw_libs "${CMAKE_CURRENT_LIST_DIR}/../.cache/mingw32" ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH "${kordalia_mingw_libs}" /usr/${triple})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
