// Windows only. The library throws nothing and no C++ exception crosses its
// frames, but the C++ runtime's number formatting carries unwind tables that
// name the C++ personality routine; linking the real one would bring the
// whole exception runtime, whose load-time pool no FreeLibrary gives back,
// and the host loads and unloads the library on every run. Windows asks
// this routine only whether a frame handles an exception: none here does.
#include <windows.h>

extern "C" EXCEPTION_DISPOSITION __gxx_personality_seh0(PEXCEPTION_RECORD, void *, PCONTEXT, PDISPATCHER_CONTEXT)
{
    return ExceptionContinueSearch;
}
