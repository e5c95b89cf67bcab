// Configuration parser and writer: any file parses without harm, and a
// value stored into it reads back (or the store refuses with a code).
#include "fuzz_support.h"

#include "config.h"

#include <cstdint>
#include <string>

namespace {

int on_key(const char *name, const char *, void *data)
{
    ++*static_cast<int *>(data);
    return name[0] ? 0 : -1;
}

int on_event(config_event, size_t begin, size_t end, const char *, void *data)
{
    // Each event must describe an ordered range within the file; data carries the file's size as
    // the upper limit. Aborting is what makes the fuzzer record a failure.
    if (begin > end || end > *static_cast<size_t *>(data))
        abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz_vault() + "/config";
    fuzz_write_file(path, data, size);
    int keys = 0;
    size_t limit = size;
    config_read_file_with_events(on_key, nullptr, path.c_str(), &keys);
    config_read_file_with_events(nullptr, on_event, path.c_str(), &limit);

    // An odd first byte picks a value with quotes, a newline and a semicolon, which must survive
    // being written and parsed again. Empty input takes "v".
    const char *value = size && (data[0] & 1) ? "new \"value\"\n;x" : "v";
    int rc = config_file_update(path.c_str(), "core.prompt", value);
    if (rc == 0) {
        char *got = config_lookup(path.c_str(), "core.prompt");
        if (!got || std::string(got) != value)
            abort();
        free(got);
        // A null value removes the key, so a lookup after success must find nothing.
        if (config_file_update(path.c_str(), "core.prompt", nullptr) == 0) {
            got = config_lookup(path.c_str(), "core.prompt");
            if (got)
                abort();
        }
    } else if (rc != 3 && rc != 5) {
        // Only 3 and 5 are accepted as refusals.
        abort();
    }
    return 0;
}
