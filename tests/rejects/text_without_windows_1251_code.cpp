// Must not compile: the check mark has no Windows-1251 code.
#include "base/cp1251.h"

const char *const TEXT = cp1251<"Готово ✓">;
