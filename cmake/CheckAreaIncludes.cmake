# Build-time check of the include rules between the folders of examdesk (run by the target
# examdesk_include_check): a feature area includes its own files, the main window's folder
# shell/, common/ and platform/, and of another folder only one it declares in the area graph
# (AREA_GRAPH): of a declared area only its Services.h, of a declared shared library (such as the
# capture library capture/) any header. No area includes the start-up, and shell/ includes no
# area. Only startup/ (the composition root) and main.cpp know every area. With GRADING_DIR, no
# file of the grading rules includes a header of Qt's widget module (the names in WIDGETS_DIR, or
# any QtWidgets/ path). Fails the build with one line per offending include.
#
# The area graph is a CMake file that sets EDK_AREA_DEPS_<folder> (the folders <folder> may
# include) and EDK_AREA_LIBRARIES (the shared libraries among them); without it no arrow between
# areas is declared.
#
# Arguments: -DSOURCE_DIR=<examdesk folder> -DSTAMP=<file touched on success>
#            [-DAREA_GRAPH=<area graph file>]
#            [-DGRADING_DIR=<common/grading folder> -DWIDGETS_DIR=<Qt's QtWidgets include folder>]
cmake_minimum_required(VERSION 3.25)
set(EDK_AREA_LIBRARIES "")
if(AREA_GRAPH)
  include("${AREA_GRAPH}")
endif()
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(offences "")
foreach(file IN LISTS sources)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  string(FIND "${rel}" "/" slash)
  if(slash LESS 0)
    continue() # main.cpp: no area
  endif()
  string(SUBSTRING "${rel}" 0 ${slash} from)
  if(from STREQUAL "startup")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"examdesk/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"examdesk/([^\"]+)\".*" "\\1" path "${line}")
    string(FIND "${path}" "/" s)
    if(s LESS 0)
      continue()
    endif()
    string(SUBSTRING "${path}" 0 ${s} to)
    if("${to}" STREQUAL "${from}")
      continue()
    endif()
    if("${to}" STREQUAL "startup")
      list(APPEND offences "${rel}: includes examdesk/${path}: no area includes the start-up")
    elseif("${from}" STREQUAL "shell")
      list(APPEND offences "${rel}: includes examdesk/${path}: shell/ includes no area")
    elseif("${to}" STREQUAL "shell")
      # the main window's folder serves every area
    elseif(NOT "${to}" IN_LIST EDK_AREA_DEPS_${from})
      list(APPEND offences
        "${rel}: includes examdesk/${path}: ${from} does not declare ${to} in the area graph")
    elseif("${to}" IN_LIST EDK_AREA_LIBRARIES)
      # a shared library the area declares: every header
    elseif(NOT path MATCHES "/Services\\.h$")
      list(APPEND offences
        "${rel}: includes examdesk/${path}: an area reaches another only through its Services.h")
    endif()
  endforeach()
endforeach()
if(GRADING_DIR)
  file(GLOB_RECURSE grading_sources "${GRADING_DIR}/*.h" "${GRADING_DIR}/*.cpp")
  foreach(file IN LISTS grading_sources)
    file(RELATIVE_PATH rel "${GRADING_DIR}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" header "${line}")
      if(header MATCHES "^QtWidgets(/|$)" OR (WIDGETS_DIR AND EXISTS "${WIDGETS_DIR}/${header}"))
        list(APPEND offences
          "common/grading/${rel}: includes <${header}>: the grading rules include no widget header")
      endif()
    endforeach()
  endforeach()
endif()
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "Include rules between the areas of examdesk broken:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
