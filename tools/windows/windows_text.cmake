# Writes a text file of the Windows .zip: CR LF line ends, as Notepad and
# cmd.exe read them.
#   cmake -DIN=FILE -DOUT=FILE [-DGROFF=PATH] [-DBOM=ON] [-DICONV=PATH] -P windows_text.cmake
# GROFF: IN is a manual page, rendered as plain text (no bold, underline or
# overstrike). BOM: UTF-8 with a byte order mark, so that any Notepad takes
# it as UTF-8. ICONV: UTF-16LE with a byte order mark, as Task Scheduler
# writes its XML tasks (IN declares UTF-8; the declaration is changed).
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${IN}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff cannot render ${IN}: ${errors}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
if(ICONV)
  string(REPLACE "encoding=\"UTF-8\"" "encoding=\"UTF-16\"" text "${text}")
  file(WRITE ${OUT}.utf8 "${bom}${text}")
  execute_process(COMMAND ${ICONV} -f UTF-8 -t UTF-16LE INPUT_FILE ${OUT}.utf8 OUTPUT_FILE ${OUT}
    RESULT_VARIABLE status)
  file(REMOVE ${OUT}.utf8)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "iconv cannot convert ${IN} to UTF-16")
  endif()
elseif(BOM)
  file(WRITE ${OUT} "${bom}${text}")
else()
  file(WRITE ${OUT} "${text}")
endif()
