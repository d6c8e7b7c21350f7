// kivee-ent's command table lives in its main.cpp, which the fuzzer does not
// link. The dump code refers to it only for usage errors, which the fuzzer
// never makes: reaching one is a fault.
#include "cli/Commands.h"

#include <cstdlib>

namespace kivee::cli {

const Command &FindCommand(const char *)
{
    std::abort();
}

int UsageError(const Command &, const QString &)
{
    std::abort();
}

} // namespace kivee::cli
