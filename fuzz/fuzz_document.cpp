// libFuzzer entry point over the document reader and writer.
#include "FuzzDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kivee::fuzz::CheckDocumentInput(data, size);
    return 0;
}
