// The options of one command, parsed by QCommandLineParser: options may come
// before or after the files, "--" ends them, and a bad option is a usage error.
#pragma once

#include "Commands.h"

#include <QCommandLineParser>

#include <optional>

namespace kivee::cli {

// Parses `args` (the words after the command's name) with the options already
// added to `parser`. On a bad option prints the command's usage error and
// returns its exit code (2); otherwise nothing.
std::optional<int> ParseOptions(const Command &cmd, QCommandLineParser &parser, const QStringList &args);

}  // namespace kivee::cli
