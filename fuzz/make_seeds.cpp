// Writes the fuzzers' seed corpora: the entity files of support/SeedFiles.h
// into the first folder given, and with a second folder their JSON as
// kivee-ent dump --json prints it, for the JSON reader's fuzzer.
#include "entity/ReadFile.h"
#include "exchange/TreeJson.h"
#include "support/SeedFiles.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process with status 1 when the file cannot be opened or not every byte is written, so a
// short seed never passes unnoticed.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write seed %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray Json(const kivee::TKIVArr &tree)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    if (!mem || !kivee::WriteTreeJson(mem, tree)) {
        std::fprintf(stderr, "cannot dump a seed\n");
        std::exit(1);
    }
    // The stream must be closed before buf and len are read, since open_memstream updates them
    // only on flush or close.
    std::fclose(mem);
    QByteArray out(buf, qsizetype(len));
    std::free(buf);
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_seeds FOLDER [JSON_FOLDER]\n");
        return 2;
    }
    const QString entDir = QFile::decodeName(argv[1]);
    // An empty jsonDir stands for "no second folder": the JSON seeds are then skipped.
    const QString jsonDir = argc == 3 ? QFile::decodeName(argv[2]) : QString();
    QDir().mkpath(entDir);
    if (!jsonDir.isEmpty())
        QDir().mkpath(jsonDir);
    int written = 0;
    // Every seed goes out as .ent, even one the reader refuses; only seeds that parse get a .json
    // beside them, so written counts the .ent files alone.
    for (const auto &[name, bytes] : kivee::test::SeedFiles()) {
        const QString base = QString::fromLatin1(name);
        Write(entDir + QLatin1Char('/') + base + QStringLiteral(".ent"), bytes);
        ++written;
        kivee::TKIVArr tree;
        if (!jsonDir.isEmpty() && kivee::ParseEntityImage(bytes, tree))
            Write(jsonDir + QLatin1Char('/') + base + QStringLiteral(".json"), Json(tree));
    }
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return 0;
}
