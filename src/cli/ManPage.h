// kivee-ent's manual page, made from the command table's texts so that the
// page and `kivee-ent COMMAND --help` never disagree.
#pragma once

#include <QByteArray>
#include <QString>

namespace kivee::cli {

// The page as roff source for the man macros, for `version` of the program.
QByteArray ManPage(const QString &version);

}  // namespace kivee::cli
