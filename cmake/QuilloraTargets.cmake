# Shared compile settings and the helpers every target uses.

function(quillora_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  # GCC 12 at -O3 (the benchmarks' Release build) reports overlapping copies inside std::string's own
  # concatenation, where there are none (its bug 105651).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
  if(QUILLORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
endfunction()

# quillora_add_test(NAME <name> LABELS <labels...> SOURCES <files...> LIBS <targets...>)
# One QtTest executable registered with CTest, linked with the shared test support (tests/support); screen tests
# run on the offscreen platform. The application's tests (tests/app) run its coroutines: they also carry the label
# `coroutines` and belong to the target quillora_coroutine_tests, which scripts/test-asan builds.
function(quillora_add_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/app(/|$)")
    list(APPEND T_LABELS coroutines)
    set_property(GLOBAL APPEND PROPERTY QUILLORA_COROUTINE_TESTS ${T_NAME})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  quillora_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test quillora_test_support ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 300)
endfunction()

# quillora_add_postgresql_test(<name> <command...>)
# The test <name> once more as <name>_postgresql, with the server's store on PostgreSQL: the command runs beside a
# throw-away cluster of its own (scripts/with-postgres), labelled `postgresql` beside `backend`.
function(quillora_add_postgresql_test name)
  add_test(NAME ${name}_postgresql COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-postgres ${ARGN})
  set_tests_properties(${name}_postgresql PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;QUILLORA_TEST_STORE=postgresql"
    LABELS "backend;postgresql" TIMEOUT 600)
endfunction()

# quillora_real_window_pictures(TEST <test> FUNCTIONS <test functions...>)
# The given functions of the screen test <test> again as <test>_real_window, in real windows on an X server of its
# own (xvfb-run, platform xcb): the legibility check then keeps what the screen shows of each window as
# test-artifacts/real-window/<test>/ (or under $QUILLORA_TEST_ARTIFACTS). Runs under the real display's lock.
function(quillora_real_window_pictures)
  cmake_parse_arguments(W "" "TEST" "FUNCTIONS" ${ARGN})
  find_program(QUILLORA_XVFB_RUN xvfb-run)
  if(NOT QUILLORA_XVFB_RUN)
    return()
  endif()
  add_test(NAME ${W_TEST}_real_window
    COMMAND ${QUILLORA_XVFB_RUN} -a -s "-screen 0 1600x1200x24 -nolisten tcp" $<TARGET_FILE:${W_TEST}> ${W_FUNCTIONS})
  set_tests_properties(${W_TEST}_real_window PROPERTIES
    LABELS "screen;real_window"
    RESOURCE_LOCK real_display
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 600)
endfunction()

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
macro(quillora_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# quillora_add_app_library(NAME <target> [LIBS <targets...>])
# One area of the application (src/<area>/CMakeLists.txt): a static library of every .cpp and .h below the
# area's folder, linked into app.so. Areas see each other through `src/` include paths.
function(quillora_add_app_library)
  cmake_parse_arguments(L "" "NAME" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${L_NAME} STATIC ${sources})
  quillora_target_defaults(${L_NAME})
  target_include_directories(${L_NAME} PUBLIC ${QUILLORA_SRC_DIR})
  target_link_libraries(${L_NAME} PUBLIC quillora_engine_api Qt6::Core Qt6::Gui QCoro6::Core ${L_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUILLORA_APP_LIBRARIES ${L_NAME})
endfunction()

# quillora_companion_library(<target>)
# A library opened on first use (QLibrary) by the host or the application rather than linked: <target>.so in the
# data folder beside the executable, and in the data folders of the tests' and the benchmarks' executables, where
# the same lookup (data/ beside the running executable) finds it.
function(quillora_companion_library target)
  quillora_target_defaults(${target})
  # Only the entry function is exported: the rest stays inside and is bound at link time.
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${QUILLORA_DATA_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(folder ${CMAKE_BINARY_DIR}/tests/bin/data ${CMAKE_BINARY_DIR}/bench/bin/data)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${folder}/
      VERBATIM)
  endforeach()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE -Wl,-O1 -Wl,--as-needed -Wl,--exclude-libs,ALL)
  endif()
endfunction()
