# Fails the deploy when a QML module that the agent's screens import is missing from the
# deployed folder: windeployqt leaves out, without failing, a module that the Qt it deploys
# from does not have, and the screen that imports it then fails on the customer's PC. Every
# module imported by a QML file under the sources (other than the agent's own, compiled into
# the executable) must have its qmldir in the folder's qml/ tree, and the plugin that qmldir
# names (unless optional) beside it.
#
# Input variables (cmake -D... -P check_qml_modules.cmake, or set before include()):
#   QUILLARENE_DEPLOY_FOLDER       the deployed folder
#   QUILLARENE_DEPLOY_QML_SOURCES  the folder whose *.qml files (and subfolders') are scanned
#   QUILLARENE_DEPLOY_OWN_MODULES  the modules compiled into the executable (a list)
cmake_minimum_required(VERSION 3.25)

foreach(input FOLDER QML_SOURCES)
  if(NOT QUILLARENE_DEPLOY_${input})
    message(FATAL_ERROR "check_qml_modules: QUILLARENE_DEPLOY_${input} is not set")
  endif()
endforeach()
file(TO_CMAKE_PATH "${QUILLARENE_DEPLOY_FOLDER}" folder)
get_filename_component(folder "${folder}" ABSOLUTE)
file(TO_CMAKE_PATH "${QUILLARENE_DEPLOY_QML_SOURCES}" sources)

file(GLOB_RECURSE qml_files "${sources}/*.qml")
set(modules)
foreach(file ${qml_files})
  file(STRINGS "${file}" imports REGEX "^[ \t]*import[ \t]+[A-Za-z_]")
  foreach(line ${imports})
    string(REGEX MATCH "import[ \t]+([A-Za-z_][A-Za-z0-9_.]*)" found "${line}")
    list(APPEND modules "${CMAKE_MATCH_1}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES modules)
if(QUILLARENE_DEPLOY_OWN_MODULES)
  list(REMOVE_ITEM modules ${QUILLARENE_DEPLOY_OWN_MODULES})
endif()
list(SORT modules)

set(missing)
foreach(module ${modules})
  string(REPLACE "." "/" path "${module}")
  set(module_dir "${folder}/qml/${path}")
  if(NOT EXISTS "${module_dir}/qmldir")
    list(APPEND missing "${module}")
    continue()
  endif()
  file(STRINGS "${module_dir}/qmldir" plugins REGEX "^[ \t]*plugin[ \t]")
  foreach(line ${plugins})
    string(REGEX MATCH "plugin[ \t]+([^ \t]+)" found "${line}")
    set(plugin "${CMAKE_MATCH_1}")
    if(NOT EXISTS "${module_dir}/${plugin}.dll" AND NOT EXISTS "${module_dir}/lib${plugin}.dll")
      list(APPEND missing "${module} (its plugin ${plugin}.dll)")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing ", " names)
  message(FATAL_ERROR "check_qml_modules: the agent's screens import QML modules that are not "
    "in ${folder}/qml: ${names}. Install them into the Qt that windeployqt deploys from "
    "(see the README's package list) and install again.")
endif()
message(STATUS "The ${folder}/qml tree holds every QML module the screens import")
