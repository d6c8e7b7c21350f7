/*
 * Storage for the two globals that EditorState.h declares extern.
 */
#include "EditorState.h"

namespace kivee {

bool Modified = false;
QString CurrentFileName;

} // namespace kivee
