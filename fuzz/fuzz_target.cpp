// The libFuzzer entry point: every input is one case for the fuzz driver, through the normal
// library and its reference build.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RunFuzzCaseBothWays(DecodeFuzzCase(data, size));
    return 0;
}
