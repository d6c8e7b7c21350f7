# The layers of src: which folder may include from which. A folder always
# includes from itself; an include of any other folder of src, or of a folder
# not in the table, fails the test. Below the widget layers (ui and
# platform/gui) no file includes a Qt GUI or Widgets header either.
# Run: cmake -DSRC=<src folder> -P layering.cmake
cmake_minimum_required(VERSION 3.25)
set(LAYERS document presentation editing cli ui platform platform/gui)
set(ALLOWED_document platform)
set(ALLOWED_presentation document)
set(ALLOWED_editing document presentation platform)
set(ALLOWED_cli editing document presentation platform)
set(ALLOWED_ui document presentation editing cli platform platform/gui)
set(ALLOWED_platform "")
set(ALLOWED_platform/gui platform)
set(WIDGET_LAYERS ui platform/gui)

# The Qt GUI and Widgets headers: their module prefixes, and every header name
# of the two modules where their include folders are found.
set(gui_headers QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtPrintSupport QtSvg QtSvgWidgets)
file(GLOB qt_gui_dirs LIST_DIRECTORIES true
  /usr/include/*/qt6/QtGui /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtGui /usr/include/qt6/QtWidgets)
foreach(dir ${qt_gui_dirs})
  file(GLOB names RELATIVE ${dir} ${dir}/Q*)
  list(APPEND gui_headers ${names})
endforeach()
if(NOT qt_gui_dirs)
  # No Qt headers where they are usually installed: the common class headers.
  list(APPEND gui_headers QWidget QApplication QGuiApplication QDialog QMessageBox QLineEdit QImage QPixmap QIcon
    QFileDialog QPainter QColor QFont QPalette QKeyEvent QMouseEvent QScreen QWindow QAction QMainWindow)
endif()
list(REMOVE_DUPLICATES gui_headers)

# The folder of src a path (relative to src) belongs to.
function(layer_of path out)
  if(path MATCHES "^platform/gui/")
    set(${out} platform/gui PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Appends to `problems` what is wrong with one file's include lines.
function(check_includes file layer lines problems)
  set(found ${${problems}})
  if(NOT layer IN_LIST LAYERS)
    list(APPEND found "${file}: folder '${layer}' has no row in the table")
  endif()
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(target ${CMAKE_MATCH_1})
    if(target MATCHES "^\\.\\./|/\\.\\./")
      list(APPEND found "${file}: ${target} (an include that climbs out of its folder)")
      continue()
    endif()
    layer_of("${target}" to)
    if(to IN_LIST LAYERS)
      if(NOT to STREQUAL layer AND NOT to IN_LIST ALLOWED_${layer})
        list(APPEND found "${file}: ${target} (${layer} may not include from ${to})")
      endif()
    elseif(NOT layer IN_LIST WIDGET_LAYERS)
      string(REGEX REPLACE "/.*" "" head "${target}")
      string(REGEX REPLACE "\\.h$" "" name "${target}")
      if(head IN_LIST gui_headers OR name IN_LIST gui_headers)
        list(APPEND found "${file}: ${target} (a Qt GUI header below the widget layers)")
      endif()
    endif()
  endforeach()
  set(${problems} ${found} PARENT_SCOPE)
endfunction()

# The check must catch a broken edge, a GUI header below the widgets and an
# unknown folder; otherwise a mistake in this script would pass everything.
set(selftest "")
check_includes(document/a.cpp document "#include \"ui/MainWindow.h\"" selftest)
check_includes(editing/b.cpp editing "#include <QLineEdit>" selftest)
check_includes(cli/c.cpp cli "#include \"platform/gui/MaskEdit.h\"" selftest)
check_includes(new/d.cpp new "#include <QString>" selftest)
check_includes(ui/e.cpp ui "#include \"editing/SetValue.h\";#include <QLineEdit>" selftest)
list(LENGTH selftest caught)
if(NOT caught EQUAL 4)
  string(REPLACE ";" "\n" selftest "${selftest}")
  message(FATAL_ERROR "layering: the check itself is broken; it found:\n${selftest}")
endif()

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(bad "")
foreach(f ${sources})
  layer_of("${f}" layer)
  if(layer STREQUAL "")
    continue()  # generated-file templates at the top of src
  endif()
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  check_includes(${f} ${layer} "${lines}" bad)
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "layering: includes across the layers that the table does not allow:\n${bad}")
endif()
list(LENGTH sources count)
message(STATUS "layering: ok (${count} files)")
