#include "JsonExchange.h"

#include "KeptSelection.h"
#include "MainWindow.h"
#include "ReplaceTreeCommand.h"
#include "TreeEditCommit.h"
#include "exchange/TreeJson.h"
#include "files/FileKind.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUndoStack>

#include <cstdio>
#include <unistd.h>

namespace kivee {

namespace {

TFileDialog JsonDialog(const QString &title, const QString &openFile)
{
    TFileDialog dlg;
    dlg.Title = title;
    dlg.Filter = QStringLiteral("JSON files (*.json) |*.JSON");
    dlg.DefaultExt = QStringLiteral("json");
    // Beside the open file, under its name.
    const QFileInfo open(openFile);
    dlg.FileName = open.absoluteDir().filePath(open.completeBaseName() + QStringLiteral(".json"));
    return dlg;
}

void Report(const QString &text)
{
    MessageBeep(TBeep::Error);
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

// The dump writes to a C stream: one on a copy of the save file's descriptor.
bool WriteThrough(QSaveFile &file, const TKIVArr &tree)
{
    const int fd = dup(file.handle());
    if (fd < 0)
        return false;
    FILE *to = fdopen(fd, "wb");
    if (!to) {
        close(fd);
        return false;
    }
    const bool written = WriteTreeJson(to, tree, TJsonLayout::Pretty);
    return fclose(to) == 0 && written;
}

// Reads the whole file; empty when it could not be read (reported).
std::optional<QByteArray> ReadJson(const QString &path)
{
    QFile file(path);
    if (FileKindOf(QFile::encodeName(path)) == TFileKind::Regular && file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return bytes;
    }
    Report(QStringLiteral("Could not read the file!"));
    return std::nullopt;
}

// Shows the document's tree as a load does, selecting by address the block
// and row selected in `before`, the tree shown until now.
void ShowNewTree(MainWindow &form, const TKIVArr &before)
{
    ShowReplacedTree(form, KeepSelection(form, before));
}

// A line may break after a dash: "–" and the number it signs are joined by
// an invisible word joiner, so that a wrapped message keeps them together.
QString KeepSignWithNumber(QString text)
{
    for (qsizetype i = text.size() - 2; i >= 0; --i)
        if (text.at(i) == QChar(0x2013) && text.at(i + 1).isDigit())
            text.insert(i + 1, QChar(0x2060));
    return text;
}

}  // namespace

bool WriteJsonFile(const QString &path, const TKIVArr &tree)
{
    QSaveFile file(path);
    bool ok = FileKindOf(QFile::encodeName(path)) != TFileKind::Other && file.open(QIODevice::WriteOnly);
    if (ok) {
        ok = WriteThrough(file, tree);
        // A failed write must not replace the file with a part of it.
        if (!ok)
            file.cancelWriting();
        ok = file.commit() && ok;
    }
    if (!ok)
        Report(QStringLiteral("Could not write file!"));
    return ok;
}

void ExportJson(MainWindow &form)
{
    TFileDialog dlg = JsonDialog(QStringLiteral("Export as JSON"), form.Document.Path());
    dlg.OverwritePrompt = true;
    if (form.SaveAsAction->isEnabled() && Platform().SaveDialog(dlg))
        WriteJsonFile(QFileInfo(dlg.FileName).absoluteFilePath(), form.Document.Tree());
}

void ImportJson(MainWindow &form)
{
    TFileDialog dlg = JsonDialog(QStringLiteral("Import from JSON"), form.Document.Path());
    if (!form.SaveAsAction->isEnabled() || !Platform().OpenDialog(dlg))
        return;
    ImportJsonFile(form, dlg.FileName);
}

bool IsJsonFileName(const QString &path)
{
    return path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
}

void ImportJsonFile(MainWindow &form, const QString &path)
{
    if (!form.SaveAsAction->isEnabled())
        return;
    const QFileInfo chosen(path);
    const std::optional<QByteArray> json = ReadJson(chosen.absoluteFilePath());
    if (!json)
        return;
    // The open tree tells which of a record's text and value was edited.
    TJsonImport imported = ImportJson(*json, &form.Document.Tree(), TDroppedRecords::Refused);
    if (imported.Ok && imported.Tree.empty())
        imported.Error = QStringLiteral("it holds no records");
    if (!imported.Ok || imported.Tree.empty()) {
        Report(QStringLiteral("Could not import ") + chosen.fileName() + QStringLiteral(":\n")
               + KeepSignWithNumber(imported.Error));
        return;
    }
    // The menu reads "&" as the mark of a key.
    QString name = chosen.fileName();
    name.replace(u'&', QStringLiteral("&&"));
    form.UndoStack->push(new TReplaceTreeCommand(form.Document.Tree(), std::move(imported.Tree),
                                                 QStringLiteral("Import from ") + name,
                                                 [&form](const TKIVArr &before) { ShowNewTree(form, before); }));
}

}  // namespace kivee
