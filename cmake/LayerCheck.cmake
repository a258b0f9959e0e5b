cmake_policy(SET CMP0057 NEW)
# Fails when a folder of the sources includes a header of a folder that is not below it in the
# layer order. Run as a script before any library is built:
#   cmake -DSOURCE_DIR=<src> -P LayerCheck.cmake
# The order, lowest first; each folder may include its own headers and those of earlier folders.
# The core (platform ... engine/run) is built without GUI; the engine is split into folders by
# concern, each a layer of its own; the GUI folders follow, gui/ below the front ends and app/ on
# top. A file directly in engine/, or in a folder of it that is not a layer, is refused: it has
# no place in the order. tarnwick-install (install/) sits on the core alone: no GUI folder.
# Every source and header below a layer's folder counts, whatever its extension; an include is
# read in all three spellings: "folder/name", <folder/name> (only where folder is one of ours, so
# that <wx/...> and <curl/...> pass) and a relative "../folder/name", taken from the including
# file's own folder. An engine header is named with its folder: "engine/run/CInstaller.h".
set(engine_layers base local web remote run)
set(core_layers platform package state log translation ftp)
foreach(engine_layer IN LISTS engine_layers)
  list(APPEND core_layers engine/${engine_layer})
endforeach()
set(gui_layers gui report config wizard app)
set(layers ${core_layers} ${gui_layers})
# Programs without a window that sit on the core alone: they may include the core's folders and
# their own, never a GUI folder.
set(core_programs install)
set(source_extensions "\\.(h|hh|hpp|hxx|inl|inc|ipp|tcc|c|cc|cpp|cxx)$")

file(GLOB project_folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
set(allowed "")
set(failures "")

# Files directly in engine/ belong in one of its folders.
file(GLOB flat_engine_files LIST_DIRECTORIES false ${SOURCE_DIR}/engine/*)
list(FILTER flat_engine_files INCLUDE REGEX "${source_extensions}")
foreach(file IN LISTS flat_engine_files)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  list(JOIN engine_layers ", " engine_text)
  list(APPEND failures "src/${shown}: engine files belong in one of its folders (${engine_text})")
endforeach()
file(GLOB engine_folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/engine ${SOURCE_DIR}/engine/*)
foreach(folder IN LISTS engine_folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/engine/${folder} AND NOT folder IN_LIST engine_layers)
    list(JOIN engine_layers ", " engine_text)
    list(APPEND failures "src/engine/${folder}/: not one of the engine's layers (${engine_text})")
  endif()
endforeach()

# The folder (layer) that an include line of file names, in any of the three spellings; empty
# for a header that is none of ours (a library's, or one outside the source folder).
function(included_folder file line out)
  set(${out} "" PARENT_SCOPE)
  get_filename_component(here ${file} DIRECTORY)
  string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*" "\\1;\\2" parts "${line}")
  list(GET parts 0 quote)
  list(GET parts 1 path)
  if(path MATCHES "^\\.\\.?/")
    # Relative to the including file: where it lands below the source folder decides.
    get_filename_component(target "${here}/${path}" ABSOLUTE)
    file(RELATIVE_PATH path ${SOURCE_DIR} ${target})
    if(path MATCHES "^\\.\\./")
      return()
    endif()
  endif()
  if(NOT path MATCHES "/")
    return()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${path}")
  if(quote STREQUAL "<" AND NOT folder IN_LIST project_folders)
    return()
  endif()
  # The engine's layers are its folders; a header straight in engine/ is in none of them.
  if(folder STREQUAL "engine" AND path MATCHES "^engine/([^/]+)/")
    set(folder "engine/${CMAKE_MATCH_1}")
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS layers)
  list(APPEND allowed ${layer})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*)
  list(FILTER files INCLUDE REGEX "${source_extensions}")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "${include_line}")
    foreach(line IN LISTS includes)
      included_folder(${file} "${line}" folder)
      if(folder AND NOT folder IN_LIST allowed)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(JOIN allowed ", " allowed_text)
        list(APPEND failures "src/${shown}: the ${layer} layer may not include ${folder}/ (allowed: ${allowed_text})")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(program IN LISTS core_programs)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${program}/*)
  list(FILTER files INCLUDE REGEX "${source_extensions}")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "${include_line}")
    foreach(line IN LISTS includes)
      included_folder(${file} "${line}" folder)
      if(folder IN_LIST gui_layers)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND failures "src/${shown}: the ${program} program may not include ${folder}/ (the core only)")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  list(JOIN layers ", " order_text)
  message(FATAL_ERROR "Includes against the layering (${order_text}):\n${text}")
endif()
