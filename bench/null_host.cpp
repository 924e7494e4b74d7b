// A host that answers instantly and discards what it is given: what is left
// to measure is the library's own work.
#include <benchmark/benchmark.h>

#include "bench/null_host.h"
#include "host/calls/host_calls.h"

int null_host_passes;

extern "C" {

int UF_initialize(void)
{
    return 0;
}
int UF_terminate(void)
{
    return 0;
}
int UF_get_fail_message(int, char message[FAIL_MESSAGE_SIZE])
{
    message[0] = '\0';
    return 0;
}
int UF_UI_set_status(const char *)
{
    return 0;
}
int UF_UI_open_listing_window(void)
{
    return 0;
}
int UF_UI_write_listing_window(const char *text)
{
    benchmark::DoNotOptimize(*text);
    return 0;
}
int UF_get_release(char **release)
{
    static char text[] = "V18";
    *release = text;
    return 0;
}
int uc1603(const char *, int, char[][MENU_SLOT], int)
{
    return UC_CANCEL;
}

// Edits the values once, then keeps them for the passes asked for.
int uc1609(const char *, char[][LABEL_SLOT], int, double values[], int[])
{
    if (null_host_passes-- <= 0)
        return UC_CANCEL;
    values[0] = -30.5;
    values[1] = 90.25;
    return UC_OK_EDITED;
}
}
