# The layers as the build declares them: every target with its directory, sources, the
# libraries it links and those it passes on to its users, for the test that holds every
# #include to them. Included at the end of the top-level list, once every target exists.
function(kvillar_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kvillar_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

kvillar_targets_below(${PROJECT_SOURCE_DIR} kvillar_all_targets)
set(kvillar_layers "[]")
set(kvillar_index 0)
foreach(target IN LISTS kvillar_all_targets)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "UTILITY")
    continue()
  endif()
  set(entry "{}")
  string(JSON entry SET "${entry}" name "\"${target}\"")
  string(JSON entry SET "${entry}" kind "\"${kind}\"")
  get_target_property(dir ${target} SOURCE_DIR)
  string(JSON entry SET "${entry}" dir "\"${dir}\"")
  foreach(field sources links passes)
    set(property_sources SOURCES)
    set(property_links LINK_LIBRARIES)
    set(property_passes INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${property_${field}})
    if(NOT value)
      set(value "")
    endif()
    string(JSON entry SET "${entry}" ${field} "\"${value}\"")
  endforeach()
  string(JSON kvillar_layers SET "${kvillar_layers}" ${kvillar_index} "${entry}")
  math(EXPR kvillar_index "${kvillar_index} + 1")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/layers.json "${kvillar_layers}\n")

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(kvillar_check ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/layers/check_layers.py)
  add_test(NAME layers_follow_the_links
    COMMAND ${kvillar_check} ${PROJECT_BINARY_DIR}/layers.json ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/README.md)
  # The check itself, on a small tree with one fault of each kind: undeclared includes, links
  # that must never exist (the core linking a feature, a command reaching a window library
  # through a library between them) and a diagram that differs from the links.
  add_test(NAME layers_check_finds_undeclared_includes
    COMMAND ${kvillar_check} ${PROJECT_SOURCE_DIR}/tests/layers/fixture/layers.json
      ${PROJECT_SOURCE_DIR}/tests/layers/fixture ${PROJECT_SOURCE_DIR}/tests/layers/fixture/README.md)
  set_tests_properties(layers_check_finds_undeclared_includes PROPERTIES
    PASS_REGULAR_EXPRESSION "README.md: the diagram lacks the link lib_x --> lib_u
README.md: the diagram shows lib_x --> lib_b, which the build does not link
core/a/a.cpp \\(lib_a\\): <QObject> but lib_a links no Qt
core/a/a.cpp \\(lib_a\\): includes b/b.h of lib_b, which lib_a does not link
core/a/a.h: the core includes generator/g/g.h
lib_a \\(core/a\\): the core reaches a feature: lib_a -> lib_g
lib_c \\(app/cli/c\\): a command reaches a window library: lib_c -> lib_x -> lib_u
t/t.cpp \\(exe_t\\): includes generator/g/g.h of lib_g, which exe_t does not link
8 faults in the layers")
  set_tests_properties(layers_follow_the_links layers_check_finds_undeclared_includes
    PROPERTIES LABELS unit)
else()
  add_test(NAME layers_follow_the_links COMMAND ${CMAKE_COMMAND} -E echo "needs python3")
  set_tests_properties(layers_follow_the_links PROPERTIES LABELS unit WILL_FAIL TRUE)
endif()
