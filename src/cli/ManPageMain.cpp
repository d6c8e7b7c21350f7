// Prints kivee-ent's manual page; the build runs it to make kivee-ent.1.
#include "ManPage.h"
#include "Version.h"

#include <cstdio>

int main()
{
    const QByteArray page = kivee::cli::ManPage(QStringLiteral(KIVEE_VERSION));
    if (std::fwrite(page.constData(), 1, size_t(page.size()), stdout) != size_t(page.size())
        || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
