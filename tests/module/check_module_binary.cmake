# Checks the built ZMFramerateConverter.ax from the Linux side: its exports and their
# ordinals, that it imports only system DLLs, and the resources windres put into it.
#   cmake -DOBJDUMP=... -DWINDRES=... -DMODULE=... -P check_module_binary.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()
# Fails unless text holds block word for word.
function(expect_block text block what)
  string(FIND "${text}" "${block}" at)
  if(at LESS 0)
    set(failures "${failures}  ${what} is missing or differs\n" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${MODULE} failed: ${rc}")
endif()

# Exports: the name table prints ordinal - base for each name.
if(NOT headers MATCHES "\nOrdinal Base[ \t]+([0-9]+)")
  message(FATAL_ERROR "no export table in ${MODULE}")
endif()
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t[^\n]*\n)*" names "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z0-9_]+" entries "${names}")
set(exports "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "\\[ *([0-9]+)\\] ([A-Za-z0-9_]+)" "\\1;\\2" pair "${entry}")
  list(GET pair 0 index)
  list(GET pair 1 name)
  math(EXPR ordinal "${index} + ${base}")
  list(APPEND exports "${ordinal}:${name}")
endforeach()
set(expected_exports
  1:DllCanUnloadNow 2:DllGetClassObject 3:DllMain 4:DllRegisterServer 5:DllUnregisterServer)
list(SORT exports)
if(NOT exports STREQUAL expected_exports)
  fail("exports are '${exports}', expected '${expected_exports}'")
endif()

# Imports: system DLLs only, no compiler runtime DLL.
set(system_dlls kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll oleaut32.dll
  msvcrt.dll shell32.dll comctl32.dll winmm.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  fail("no imports listed")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST system_dlls)
    fail("imports ${dll}, which is not a system DLL")
  endif()
endforeach()

# Resources, as windres reads them back out of the image.
execute_process(COMMAND ${WINDRES} -J coff -i ${MODULE} -O rc
  OUTPUT_VARIABLE resources RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres could not read the resources of ${MODULE}: ${rc}")
endif()
# The page's dialog: the two lists of the settings and, below them, the frame interpolation's.
set(dialog [[
101 DIALOGEX 0, 0, 290, 168
STYLE 0x50000040
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL "Output Framerate", -1, "STATIC", 0x50020000, 61, 28, 66, 10
  CONTROL "", 1014, "COMBOBOX", 0x50210003, 61, 43, 140, 59
  CONTROL "Interlace Combination Mode", -1, "STATIC", 0x50020000, 63, 70, 135, 8
  CONTROL "", 1015, "COMBOBOX", 0x50210003, 62, 87, 140, 62
  CONTROL "Frame Interpolation", 1017, "STATIC", 0x50020000, 63, 114, 135, 8
  CONTROL "", 1016, "COMBOBOX", 0x50210003, 62, 131, 140, 62
END
]])
set(version [[
1 VERSIONINFO
 FILEVERSION 3, 0, 1, 2307
 PRODUCTVERSION 3, 0, 1, 2307
 FILEFLAGSMASK 0x3f
 FILEOS 0x40004
 FILETYPE 0x2
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Zelmar"
      VALUE "FileDescription", "Zelmar Framerate Converter"
      VALUE "FileVersion", "3.0.1.2307"
      VALUE "InternalName", "ZMFramerateConverter"
      VALUE "LegalCopyright", "(legal notice)"
      VALUE "OriginalFilename", "ZMFramerateConverter.ax"
      VALUE "ProductName", "Zelmar ZMFramerateConverter"
      VALUE "ProductVersion", "3.0.1.2307"
    END
  END
]])
expect_block("${resources}" "${dialog}" "dialog 101")
if(NOT resources MATCHES "STRINGTABLE\nBEGIN\n(  [0-9]+, \"[^\n]*\n)*  102, \"[^\"]+\"\n")
  fail("string 102 is missing or empty")
endif()
# Any non-empty legal notice will do.
string(REGEX REPLACE "(VALUE \"LegalCopyright\", )\"[^\"\n]+\"" "\\1\"(legal notice)\""
  resources_with_notice "${resources}")
expect_block("${resources_with_notice}" "${version}" "version resource")
if(NOT resources MATCHES "\n2 24 /\\* RT_MANIFEST \\*/\nBEGIN\n[^\n]*\n(  \"[^\n]*\n)*  \"[^\n]*requestedExecutionLevel level=\"\"asInvoker\"\" uiAccess=\"\"false\"\"")
  fail("manifest 2 with asInvoker and no UI access is missing")
endif()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
