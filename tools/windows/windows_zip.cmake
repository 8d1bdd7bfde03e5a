# The .zip for Windows: `cmake --build build-windows64 --target windows-zip`
# writes build-windows64/kudo-<version>-beta-windows-x64.zip (x86 for a
# 32-bit build), one folder of that name holding the programs (kudo.exe,
# kudo-sample-board.exe, kudo-show.exe), the sysop's guide (README.txt), their
# manuals as text, the license and the Task Scheduler examples; every text
# file with CR LF line ends.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KUDO_WINDOWS_ARCH x64)
else()
  set(KUDO_WINDOWS_ARCH x86)
endif()
set(KUDO_ZIP_NAME kudo-${PROJECT_VERSION}-beta-windows-${KUDO_WINDOWS_ARCH})
set(KUDO_ZIP ${CMAKE_BINARY_DIR}/${KUDO_ZIP_NAME}.zip)
set(stage_root ${CMAKE_BINARY_DIR}/windows-zip)
set(stage ${stage_root}/${KUDO_ZIP_NAME})
set(text_script ${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake)
find_program(KUDO_GROFF groff)
find_program(KUDO_ICONV iconv)

if(NOT KUDO_GROFF OR NOT KUDO_ICONV OR NOT TARGET kudo-sample-board OR NOT TARGET kudo-show)
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -E echo "windows-zip needs groff and iconv (Debian: groff-base, libc-bin), kudo-sample-board and kudo-show"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()

# A text file of the zip: OUT below the stage, from IN, with the options of
# windows_text.cmake.
set(KUDO_ZIP_FILES)
function(kudo_zip_text out in)
  add_custom_command(OUTPUT ${stage}/${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${stage}/${out} ${ARGN} -P ${text_script}
    DEPENDS ${in} ${text_script} VERBATIM)
  set(KUDO_ZIP_FILES ${KUDO_ZIP_FILES} ${stage}/${out} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${stage}/examples)
kudo_zip_text(README.txt ${CMAKE_SOURCE_DIR}/doc/guide.md -DBOM=ON)
kudo_zip_text(kudo.txt ${CMAKE_BINARY_DIR}/kudo.1 -DBOM=ON -DGROFF=${KUDO_GROFF})
kudo_zip_text(kudo-sample-board.txt ${CMAKE_BINARY_DIR}/kudo-sample-board.1 -DBOM=ON -DGROFF=${KUDO_GROFF})
kudo_zip_text(kudo-show.txt ${CMAKE_BINARY_DIR}/kudo-show.1 -DBOM=ON -DGROFF=${KUDO_GROFF})
kudo_zip_text(LICENSE.txt ${CMAKE_SOURCE_DIR}/tools/package/copyright)
kudo_zip_text(examples/schtasks.cmd ${CMAKE_SOURCE_DIR}/doc/examples/windows/schtasks.cmd)
kudo_zip_text(examples/kudo-task.xml ${CMAKE_SOURCE_DIR}/doc/examples/windows/kudo-task.xml -DICONV=${KUDO_ICONV})

# The programs, stripped where the toolchain has a strip.
foreach(program kudo kudo-sample-board kudo-show)
  if(CMAKE_STRIP)
    set(put ${CMAKE_STRIP} -o ${stage}/${program}.exe $<TARGET_FILE:${program}>)
  else()
    set(put ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${stage}/${program}.exe)
  endif()
  add_custom_command(OUTPUT ${stage}/${program}.exe COMMAND ${put} DEPENDS ${program} VERBATIM)
  list(APPEND KUDO_ZIP_FILES ${stage}/${program}.exe)
endforeach()

add_custom_command(OUTPUT ${KUDO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KUDO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${KUDO_ZIP} --format=zip ${KUDO_ZIP_NAME}
  DEPENDS ${KUDO_ZIP_FILES}
  WORKING_DIRECTORY ${stage_root} VERBATIM)
add_custom_target(windows-zip DEPENDS ${KUDO_ZIP})
