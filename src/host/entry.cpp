#include "host/entry.h"

#include <cstdio>

#include "host/calls/host_calls.h"

// The host's code for "unload as soon as the call that used it returns".
constexpr int UNLOAD_IMMEDIATELY = 1;

void report_failure(int code)
{
    if (code == 0)
        return;
    // Zeroed before and terminated after: a host that leaves the buffer
    // unterminated cannot make us read past it.
    char message[FAIL_MESSAGE_SIZE] = {};
    UF_get_fail_message(code, message);
    message[FAIL_MESSAGE_SIZE - 1] = '\0';
    if (message[0] == '\0')
        std::snprintf(message, sizeof message, "error code %d", code);
    UF_UI_set_status(message);
    std::fprintf(stderr, "%s\n", message);
}

void serve_user_function(int (*run)(), int *retcod)
{
    int code = UF_initialize();
    if (code == 0) {
        run();
        code = UF_terminate();
    }
    report_failure(code);
    if (retcod)
        *retcod = 0;
}

extern "C" TOOLAXIS_EXPORT int ufusr_ask_unload(void)
{
    return UNLOAD_IMMEDIATELY;
}
