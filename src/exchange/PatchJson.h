// The JSON of differences and patches: what diff --json and patch make print
// (objects whose keys keep the order they are given in, so the output reads
// the same from run to run and in the order documented), and the changes a
// patch holds, read back for patch apply.
#pragma once

#include "operations/Diff.h"
#include "operations/ShapeChange.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivee {

// A JSON string: UTF-8, with quotes, backslashes and control characters escaped.
QByteArray JsonQuoted(const QString &text);

class JsonObject {
public:
    void Add(const char *key, const QString &text) { AddRaw(key, JsonQuoted(text)); }
    void Add(const char *key, qint64 number) { AddRaw(key, QByteArray::number(number)); }
    void Add(const char *key, bool flag) { AddRaw(key, flag ? "true" : "false"); }
    void AddHex(const char *key, const QByteArray &bytes) { AddRaw(key, '"' + bytes.toHex() + '"'); }
    // `json` already JSON: an array or an object rendered at this depth.
    void AddRaw(const char *key, const QByteArray &json) { m_fields.emplace_back(key, json); }

    // Rendered with two spaces per depth, the closing brace at `depth`.
    QByteArray Render(int depth) const;

private:
    std::vector<std::pair<const char *, QByteArray>> m_fields;
};

// An array of rendered objects at `depth`.
QByteArray JsonArray(const std::vector<QByteArray> &items, int depth);

// A changed value as a patch holds it: address, type, typeName (where the
// type has one), old, new, oldValue, newValue, after what `object` holds.
void AddValueChange(JsonObject &object, const TDiffEntry &change);

// One change of a value, as set takes it from its arguments and a patch holds it.
struct ValueChange {
    QString Address;
    QString NewText;  // read by the edit dialog's rules...
    std::optional<QByteArray> NewValue;  // ...unless the bytes are given
    // What a patch expects to find: the type code, and the old value (bytes,
    // or else its display text).
    std::optional<qint32> Type;
    std::optional<QByteArray> OldValue;
    std::optional<QString> OldText;
    // A line of set: the [TYPE] it gave (operations/ChangeLine.h).
    std::optional<QString> LineType;
    // A patch's change of shape instead of a value (Address unused).
    std::shared_ptr<const TShapeChange> Shape;
};

// The version patch make writes; patch apply reads it and every one before.
constexpr int PatchVersion = 2;

// A shape change as a patch holds it: "kind" ("added", "removed", "renamed",
// "moved"), "address", "in" (the block's address, "" at the top), "after"
// and "before" (addresses, or null), "newName" for a rename, and with
// `withRecord` "record", the record as the tree JSON writes it.
QByteArray ShapeChangeJson(const TShapeChange &change, bool withRecord, int depth);
const char *ShapeKindName(TShapeKind kind);

// The changes of a patch: "format" "kivee-patch", "version" 1 or 2,
// "changes" a list of objects with "address", "new" or "newValue", and
// optionally "type", "old" and "oldValue"; from version 2 also shape changes
// (ShapeChangeJson), told apart by their "kind". None when it cannot be read,
// and why.
struct PatchRead {
    std::optional<std::vector<ValueChange>> Changes;
    QString Problem;
};
PatchRead ReadPatchJson(const QByteArray &json);

}  // namespace kivee
