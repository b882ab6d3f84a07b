# Gathers into a deployed folder every DLL that its programs, libraries and plugins load, so
# the folder starts on a PC that has only Windows: run after windeployqt, over every .exe and
# .dll in the folder and its subfolders (Qt's libraries, plugins and QML plugins among them),
# following each DLL's own imports. What lies under the Windows folder stays out (the system's
# own DLLs, and the API set names its loader maps); everything else is copied beside the
# executable, where the loader looks for a plugin's imports too. A DLL that is found nowhere
# fails the run.
#
# Input variables (cmake -D... -P gather_dlls.cmake, or set before include()):
#   QUILLARENE_DEPLOY_FOLDER       the deployed folder
#   QUILLARENE_DEPLOY_DIRECTORIES  where to look for the DLLs, in order (a list)
#   QUILLARENE_DEPLOY_WINDOWS      the Windows folder (SystemRoot); its System32 is searched too
#   QUILLARENE_DEPLOY_OBJDUMP      the tool chain's objdump, which reads the PE imports
cmake_minimum_required(VERSION 3.25)

foreach(input FOLDER WINDOWS OBJDUMP)
  if(NOT QUILLARENE_DEPLOY_${input})
    message(FATAL_ERROR "gather_dlls: QUILLARENE_DEPLOY_${input} is not set")
  endif()
endforeach()
file(TO_CMAKE_PATH "${QUILLARENE_DEPLOY_FOLDER}" folder)
get_filename_component(folder "${folder}" ABSOLUTE)
file(TO_CMAKE_PATH "${QUILLARENE_DEPLOY_WINDOWS}" windows)
string(REGEX REPLACE "/+$" "" windows "${windows}")
set(directories)
foreach(directory IN LISTS QUILLARENE_DEPLOY_DIRECTORIES)
  file(TO_CMAKE_PATH "${directory}" directory)
  list(APPEND directories "${directory}")
endforeach()

# Windows reads DLL names and paths in either letter case and with either slash.
function(quillarene_path_pattern path out)
  string(LENGTH "${path}" length)
  set(pattern "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${path}" ${at} 1 char)
    string(TOLOWER "${char}" lower)
    string(TOUPPER "${char}" upper)
    if(char MATCHES "[/\\\\]")
      string(APPEND pattern "[\\/]")
    elseif(NOT lower STREQUAL upper)
      string(APPEND pattern "[${upper}${lower}]")
    elseif(char MATCHES "[][.*+?^$()|{}]")
      string(APPEND pattern "\\${char}")
    else()
      string(APPEND pattern "${char}")
    endif()
    math(EXPR at "${at} + 1")
  endwhile()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()
quillarene_path_pattern("${windows}" windows_pattern)
quillarene_path_pattern("${folder}" folder_pattern)

file(GLOB_RECURSE programs LIST_DIRECTORIES false "${folder}/*")
set(executables)
set(libraries)
foreach(file ${programs})
  string(TOLOWER "${file}" name)
  if(name MATCHES "\\.exe$")
    list(APPEND executables "${file}")
  elseif(name MATCHES "\\.dll$")
    list(APPEND libraries "${file}")
  endif()
endforeach()
if(NOT executables)
  message(FATAL_ERROR "gather_dlls: no program in ${folder}")
endif()

# The folder first: what windeployqt put there is the copy the programs load.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${QUILLARENE_DEPLOY_OBJDUMP}")
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${executables}
  LIBRARIES ${libraries}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflicting
  DIRECTORIES "${folder}" "${windows}/System32" ${directories}
  PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-"
  POST_EXCLUDE_REGEXES "^${windows_pattern}[\\/]")
if(unresolved)
  list(JOIN unresolved ", " names)
  list(JOIN directories "; " searched)
  message(FATAL_ERROR "gather_dlls: the agent's folder needs DLLs that are in none of its "
    "folders (${folder}; ${searched}): ${names}")
endif()

# One name found in two places (a plugin's folder and the prefix, say): the folder's copy, or
# the first one found.
foreach(name ${conflicting_FILENAMES})
  set(chosen)
  foreach(path ${conflicting_${name}})
    if(path MATCHES "^${folder_pattern}[\\/]")
      set(chosen "${path}")
      break()
    endif()
  endforeach()
  if(NOT chosen)
    list(GET conflicting_${name} 0 chosen)
  endif()
  list(APPEND resolved "${chosen}")
endforeach()

foreach(path ${resolved})
  if(path MATCHES "^${folder_pattern}[\\/]")
    continue()
  endif()
  message(STATUS "Gathering ${path}")
  file(INSTALL DESTINATION "${folder}" TYPE SHARED_LIBRARY FILES "${path}" FOLLOW_SYMLINK_CHAIN)
endforeach()
