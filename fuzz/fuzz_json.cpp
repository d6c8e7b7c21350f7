// libFuzzer entry point over the JSON reader of kivee-ent build.
#include "FuzzDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kivee::fuzz::CheckJsonInput(data, size);
    return 0;
}
