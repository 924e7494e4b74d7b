// The calculator's user function: angles to the tool axis.
#include "dialog/dialog.h"
#include "host/entry.h"

extern "C" TOOLAXIS_EXPORT void ufusr(char *param, int *retcod, int param_len)
{
    (void)param;
    (void)param_len;
    serve_user_function(run_calculator, retcod);
}
