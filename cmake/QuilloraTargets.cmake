# Shared compile settings and the helpers every target uses.

# The Qt, QCoro and standard headers nearly every file includes are compiled once per kind of target and reused by
# every target of that kind (QUILLORA_PRECOMPILED_HEADERS=OFF compiles each file with its own includes only).
option(QUILLORA_PRECOMPILED_HEADERS "Reuse precompiled common headers in every target" ON)
set(QUILLORA_COMMON_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLocale>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <QCoro/QCoroTask>)
set(QUILLORA_WIDGET_HEADERS
  <QApplication> <QCheckBox> <QEvent> <QFrame> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
  <QPushButton> <QResizeEvent> <QScrollArea> <QToolButton> <QVBoxLayout> <QWidget>)

# The application's own headers that most of its screens and their tests include (the message catalogue's among
# them, a third of a megabyte): precompiled for the application's areas and the tests.
set(QUILLORA_APP_HEADERS
  <core/async/run.h> <core/async/run_task.h> <core/session/backend_client.h> <core/state/async_value.h>
  <core/state/provider_scope.h> <core/state/watch.h> <core/theme/quillora_theme.h> <core/widgets/interface_texts.h>
  <core/widgets/kit.h> <core/widgets/snack_bar.h> <data/local/power_sync_db.h> <l10n/app_localizations.h>)

# quillora_precompiled_headers(<name> HEADERS <headers...> LIBS <targets...> [INCLUDES_OF <targets...>]
#   [DEPENDS <targets...>])
# The target <name>, whose only work is to compile the given headers for the targets that reuse them
# (quillora_target_defaults(<target> PRECOMPILED <name>)); LIBS give the headers' include paths, INCLUDES_OF the
# include paths of the project's own libraries (without waiting for them to be built), DEPENDS what generates
# headers they include.
function(quillora_precompiled_headers name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS;INCLUDES_OF;DEPENDS" ${ARGN})
  if(NOT QUILLORA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled headers of ${name}.\n")
  endif()
  add_library(${name} OBJECT ${source})
  quillora_target_defaults(${name} PRECOMPILED NONE)
  foreach(lib ${P_LIBS})
    if(lib STREQUAL "Qt6::Test")
      # Only QtTest's include paths and its library's macro: the folder macros it defines differ between the
      # targets that reuse the headers (and only QFINDTESTDATA, which no test uses, reads them).
      target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name} PRIVATE QT_TESTLIB_LIB)
    else()
      target_link_libraries(${name} PRIVATE ${lib})
    endif()
  endforeach()
  foreach(lib ${P_INCLUDES_OF})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(P_DEPENDS)
    add_dependencies(${name} ${P_DEPENDS})
  endif()
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# quillora_target_defaults(<target> [PRECOMPILED <headers target>|NONE])
# Warnings, definitions, and the precompiled headers the target reuses (quillora_pch unless named otherwise).
function(quillora_target_defaults target)
  cmake_parse_arguments(D "" "PRECOMPILED" "" ${ARGN})
  if(NOT D_PRECOMPILED)
    set(D_PRECOMPILED quillora_pch)
  endif()
  if(QUILLORA_PRECOMPILED_HEADERS AND NOT D_PRECOMPILED STREQUAL "NONE")
    target_precompile_headers(${target} REUSE_FROM ${D_PRECOMPILED})
  endif()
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

# quillora_test_code(<target>)
# A test program's own code (not the application's, which it links) is not optimised: it compiles in a third of the
# time and runs about as fast, the work being in the application. Its precompiled headers are made the same way.
function(quillora_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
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
  quillora_target_defaults(${T_NAME} PRECOMPILED quillora_pch_tests)
  quillora_test_code(${T_NAME})
  # The application's libraries are all in quillora_tested, which the test support brings.
  get_property(tested GLOBAL PROPERTY QUILLORA_TESTED_LIBRARIES)
  list(REMOVE_ITEM T_LIBS ${tested})
  # Every test links Qt Widgets: the precompiled QtTest is the one of widget tests (QTEST_MAIN's QApplication).
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test Qt6::Widgets quillora_test_support ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # scripts/test runs twice as many tests as there are cores: those that mostly wait (on the server, on PostgreSQL,
  # on a timer) fill the gaps; a screen test keeps a core busy throughout and counts as two.
  set(processors 1)
  if("screen" IN_LIST T_LABELS)
    set(processors 2)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    PROCESSORS ${processors}
    TIMEOUT 300)
endfunction()

# quillora_add_postgresql_test(<name> <command...>)
# The test <name> once more as <name>_postgresql, with the server's store on PostgreSQL: the command runs beside a
# throw-away cluster of its own (scripts/with-postgres), labelled `postgresql` beside `backend`.
function(quillora_add_postgresql_test name)
  add_test(NAME ${name}_postgresql COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-postgres ${ARGN})
  # Started before the quick tests (COST): the longest entries begin first, so the run does not end waiting on one.
  set_tests_properties(${name}_postgresql PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;QUILLORA_TEST_STORE=postgresql"
    LABELS "backend;postgresql" COST 40 TIMEOUT 600)
endfunction()

# quillora_real_window_pictures(TEST <test> FUNCTIONS <test functions...>)
# The given functions of the screen test <test> again as <test>_real_window, in real windows on an X server of its
# own (scripts/with-xvfb, platform xcb): the legibility check then keeps what the screen shows of each window as
# test-artifacts/real-window/<test>/ (or under $QUILLORA_TEST_ARTIFACTS). Each picks its own free display, so they
# run beside each other and beside the real-program journeys.
function(quillora_real_window_pictures)
  cmake_parse_arguments(W "" "TEST" "FUNCTIONS" ${ARGN})
  find_program(QUILLORA_XVFB Xvfb)
  if(NOT QUILLORA_XVFB)
    return()
  endif()
  add_test(NAME ${W_TEST}_real_window
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${W_TEST}> ${W_FUNCTIONS})
  set_tests_properties(${W_TEST}_real_window PROPERTIES
    LABELS "screen;real_window"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LOGGING_RULES=qt.qpa.*=false"
    PROCESSORS 2
    COST 50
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
  quillora_target_defaults(${L_NAME} PRECOMPILED quillora_pch_app)
  target_include_directories(${L_NAME} PUBLIC ${QUILLORA_SRC_DIR})
  target_link_libraries(${L_NAME} PUBLIC quillora_engine_api Qt6::Core Qt6::Gui QCoro6::Core ${L_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUILLORA_APP_LIBRARIES ${L_NAME})
endfunction()

# quillora_companion_library(<target>)
# A library opened on first use (QLibrary) by the host or the application rather than linked: <target>.so in the
# data folder beside the executable, and in the data folders of the tests' and the benchmarks' executables, where
# the same lookup (data/ beside the running executable) finds it.
function(quillora_companion_library target)
  # Compiled with hidden visibility, which the shared precompiled headers are not.
  quillora_target_defaults(${target} PRECOMPILED NONE)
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
