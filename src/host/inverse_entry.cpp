// The inverse's user function: the tool axis to the machine's angles.
#include "dialog/dialog.h"
#include "host/entry.h"

extern "C" TOOLAXIS_EXPORT void ufusr(char *param, int *retcod, int param_len)
{
    (void)param;
    (void)param_len;
    serve_user_function(run_inverse_calculator, retcod);
}
