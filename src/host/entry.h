// The two exports the host calls, and the failure report behind them.
#pragma once

extern "C" {
void ufusr(char *param, int *retcod, int param_len);
int ufusr_ask_unload(void);
}

// Shows a non-zero host code's message on the status line and standard error.
void report_failure(int code);
