# The program's translations: one .ts per language beside this file, Russian being the source.
# `cmake --build BUILD --target update_translations` runs lupdate over every source of the
# program (the check translations_complete fails while a text has no translation); the build
# runs lrelease and builds the .qm files into kvillar_app as the resources :/i18n/kvillar_LANG.qm.
# Included from app/, once every library of the program is defined.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# Cached so that the check in tests/ reads the same files and options.
set(KVILLAR_TS_FILES ${PROJECT_SOURCE_DIR}/translations/kvillar_en.ts CACHE INTERNAL "")

# Every C++ file of every target defined so far, outside tests/ and bench/: the program's texts
# wherever the folders are.
function(kvillar_collect_sources dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|h)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      if(source MATCHES "^${PROJECT_SOURCE_DIR}/" AND EXISTS ${source})
        list(APPEND found ${source})
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(subdir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    kvillar_collect_sources(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
kvillar_collect_sources(${PROJECT_SOURCE_DIR} KVILLAR_TRANSLATED_SOURCES)
# The headers beside the sources: a text in an inline function counts too.
foreach(source IN LISTS KVILLAR_TRANSLATED_SOURCES)
  string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
  if(EXISTS ${header})
    list(APPEND KVILLAR_TRANSLATED_SOURCES ${header})
  endif()
endforeach()
list(REMOVE_DUPLICATES KVILLAR_TRANSLATED_SOURCES)
list(SORT KVILLAR_TRANSLATED_SOURCES)
# The list the check reads, one file a line, as lupdate's @file takes it, with the include path
# the update has from kvillar_app (headers are included from the repository's root).
string(REPLACE ";" "\n" sources_lines "${KVILLAR_TRANSLATED_SOURCES}")
file(WRITE ${CMAKE_BINARY_DIR}/translations/sources.lst
  "-I${PROJECT_SOURCE_DIR}\n${sources_lines}\n")

# How lupdate reads the sources, the same for the update and the check: KV_TRANSLATE_NOOP is
# the Qt-free layers' QT_TRANSLATE_NOOP (core/translate.h); no line numbers in the .ts, so that
# a change elsewhere in a file does not touch it.
set(KVILLAR_LUPDATE_OPTIONS
  -tr-function-alias QT_TRANSLATE_NOOP+=KV_TRANSLATE_NOOP
  -source-language ru -locations none CACHE INTERNAL "")

qt_add_translations(kvillar_app
  TS_FILES ${KVILLAR_TS_FILES}
  SOURCES ${KVILLAR_TRANSLATED_SOURCES}
  INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
  LUPDATE_OPTIONS ${KVILLAR_LUPDATE_OPTIONS} -no-obsolete
  RESOURCE_PREFIX /i18n)
