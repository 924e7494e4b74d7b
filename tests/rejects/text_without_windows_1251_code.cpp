// Must not compile: the check mark has no Windows-1251 code.
#include "cp1251.h"

const char *const TEXT = cp1251<"Готово ✓">;
