# kordalia_stand_in_stub(TARGET OUTPUT): natively, a stand-in for the
# installer stub that the cross toolchain links from the stub's own resource
# script, the way the stub is linked, made by the custom target TARGET: the
# tests of releases' resources and the fuzzer's seeds work on it. Without the
# toolchain there is no such target.
function(kordalia_stand_in_stub target output)
  find_program(KORDALIA_MINGW_CC i686-w64-mingw32-gcc-posix)
  find_program(KORDALIA_MINGW_WINDRES i686-w64-mingw32-windres)
  find_program(KORDALIA_MINGW_OBJCOPY i686-w64-mingw32-objcopy)
  if(NOT (KORDALIA_MINGW_CC AND KORDALIA_MINGW_WINDRES AND KORDALIA_MINGW_OBJCOPY))
    return()
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND ${KORDALIA_MINGW_WINDRES} -O coff -o ${target}.res.o "${CMAKE_SOURCE_DIR}/app/trnsetup.rc"
    COMMAND ${KORDALIA_MINGW_CC} -static -s -Wl,--no-insert-timestamp -o "${output}"
            "${CMAKE_SOURCE_DIR}/tests/support/stand_in_stub.c" ${target}.res.o
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${KORDALIA_MINGW_OBJCOPY} --set-section-flags .text=contents,alloc,load,readonly,code "${output}"
    COMMAND ${CMAKE_COMMAND} -DEXE=${output} -P "${CMAKE_SOURCE_DIR}/cmake/check-image-size.cmake"
    DEPENDS "${CMAKE_SOURCE_DIR}/app/trnsetup.rc" "${CMAKE_SOURCE_DIR}/app/trnsetup.ico"
            "${CMAKE_SOURCE_DIR}/app/trnsetup.manifest" "${CMAKE_SOURCE_DIR}/tests/support/stand_in_stub.c"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${output}")
endfunction()
