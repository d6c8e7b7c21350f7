// The main() of a widget test. Started by hand on a machine without a
// display, Qt would abort looking for one; the test then runs on the
// offscreen platform, as ctest runs it.
#pragma once

#include <QtTest>

namespace kivee::test {

inline void UseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace kivee::test

// As QTEST_MAIN, with the platform chosen before the application starts.
#define KIVEE_GUI_TEST_MAIN(TestObject)                                                                                \
    QTEST_MAIN_WRAPPER(TestObject, ::kivee::test::UseOffscreenWithoutDisplay(); QTEST_MAIN_SETUP())
