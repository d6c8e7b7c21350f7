// A screen of a chosen size for widget tests on the offscreen platform,
// whose own screen is 800 x 600: the platform reads it from a file named in
// QT_QPA_PLATFORM, which is set before the application starts.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>

namespace kivee::test {

// Writes the platform's screen file for `size` (in pixels) into `folder`;
// its path.
inline QString WriteOffscreenScreen(const QString &folder, QSize size)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("offscreen-%1x%2.json").arg(size.width()).arg(size.height()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"Test\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                  "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
    return path;
}

// The QT_QPA_PLATFORM value that starts the offscreen platform on it.
inline QByteArray OffscreenWithScreen(const QString &screenFile)
{
    return "offscreen:configfile=" + QFile::encodeName(screenFile);
}

// Before the application starts: a test run on the offscreen platform gets
// a screen of `size`.
inline void UseOffscreenScreen(QSize size)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM",
                OffscreenWithScreen(WriteOffscreenScreen(QStringLiteral(QT_TESTCASE_BUILDDIR), size)));
}

}  // namespace kivee::test
