# Fails when a file below the widget layers includes a GUI header: the
# document, presentation, platform core and command-line code stay QtCore only.
file(GLOB_RECURSE sources
  ${SRC}/document/*.h ${SRC}/document/*.cpp
  ${SRC}/presentation/*.h ${SRC}/presentation/*.cpp
  ${SRC}/cli/*.h ${SRC}/cli/*.cpp
  ${SRC}/platform/*.h ${SRC}/platform/*.cpp)
set(bad "")
foreach(f ${sources})
  if(f MATCHES "/platform/gui/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets|QtGui|QWidget|QApplication|QGuiApplication|QDialog|QMessageBox|QLineEdit|QImage|QPixmap|QIcon|QFileDialog|ui/|platform/gui/)")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "GUI headers below the widget layers:\n${bad}")
endif()
message(STATUS "layering: ok")
