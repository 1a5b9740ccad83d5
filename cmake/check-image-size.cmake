# Fails unless the executable EXE satisfies the installer's image-size rule:
# SizeOfCode + SizeOfInitializedData + SizeOfHeaders equals the end of the last
# section's data and the file's size, so that a payload appended to the file
# starts exactly where the installer looks for it.
#   cmake -DEXE=path/to/trnsetup.exe -P check-image-size.cmake

file(READ "${EXE}" header LIMIT 4096 HEX)
file(SIZE "${EXE}" file_size)

# The little-endian unsigned number of BYTES bytes at OFFSET.
function(read_le out offset bytes)
  set(value 0)
  math(EXPR last "${offset} + ${bytes} - 1")
  foreach(i RANGE ${last} ${offset} -1)
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${header}" ${at} 2 byte)
    math(EXPR value "(${value} << 8) + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

read_le(mz 0 2)
if(NOT mz EQUAL 23117)  # "MZ"
  message(FATAL_ERROR "${EXE}: no MZ header")
endif()
read_le(sig 60 4)
read_le(pe ${sig} 4)
if(NOT pe EQUAL 17744)  # "PE\0\0"
  message(FATAL_ERROR "${EXE}: no PE signature")
endif()
math(EXPR at "${sig} + 6")
read_le(sections ${at} 2)
math(EXPR at "${sig} + 20")
read_le(optional_size ${at} 2)
math(EXPR at "${sig} + 28")
read_le(code ${at} 4)
math(EXPR at "${sig} + 32")
read_le(data ${at} 4)
math(EXPR at "${sig} + 84")
read_le(headers ${at} 4)
math(EXPR image_size "${code} + ${data} + ${headers}")

set(data_end ${headers})
math(EXPR table "${sig} + 24 + ${optional_size}")
math(EXPR last "${sections} - 1")
foreach(i RANGE 0 ${last})
  math(EXPR entry "${table} + ${i} * 40")
  math(EXPR at "${entry} + 16")
  read_le(raw_size ${at} 4)
  math(EXPR at "${entry} + 20")
  read_le(raw_pointer ${at} 4)
  if(raw_size GREATER 0)
    math(EXPR end "${raw_pointer} + ${raw_size}")
    if(end GREATER data_end)
      set(data_end ${end})
    endif()
  endif()
endforeach()

if(NOT image_size EQUAL data_end OR NOT image_size EQUAL file_size)
  message(FATAL_ERROR "${EXE} breaks the image-size rule: SizeOfCode ${code} + SizeOfInitializedData ${data}"
                      " + SizeOfHeaders ${headers} = ${image_size}, but the section data ends at ${data_end}"
                      " and the file has ${file_size} bytes")
endif()
message(STATUS "${EXE}: image size ${image_size} bytes, as the installer computes it")
