// Runs the fuzzers' checks over every file named on the command line or found
// in the folders named there: the inputs that once found a fault stay tests.
// A ".json" file goes to the JSON reader's check, any other to the document's.
#include "FuzzDocument.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        QStringList paths;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, {QStringLiteral("*.ent"), QStringLiteral("*.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        } else if (QFileInfo::exists(arg)) {
            paths << arg;
        }
        for (const QString &path : paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
            if (path.endsWith(QLatin1String(".json")))
                kivee::fuzz::CheckJsonInput(data, size_t(bytes.size()));
            else
                kivee::fuzz::CheckDocumentInput(data, size_t(bytes.size()));
            ++files;
        }
    }
    std::printf("%d inputs checked\n", files);
    return files > 0 ? 0 : 1;
}
