// The two exports the host calls, and the failure report behind them.
#pragma once

extern "C" {
void ufusr(char *param, int *retcod, int param_len);
int ufusr_ask_unload(void);
}

// Shows a non-zero host code's message on the status line and standard error.
void report_failure(int code);

// What ufusr does: open the host interface, run, close it, report a failure.
void serve_user_function(int (*run)(), int *retcod);

#ifdef _WIN32
#define TOOLAXIS_EXPORT __declspec(dllexport)
#else
#define TOOLAXIS_EXPORT __attribute__((visibility("default")))
#endif
