#include "platform/platform_text.h"
#include "run.h"

#ifdef _WIN32
// The command line in UTF-16, as Windows holds it: no word passes through a
// code page on its way in.
int
wmain(int num, wchar_t** args)
{
    return run_with_wide_args(num, args, scrivox_main);
}
#else
int
main(int num, char** args)
{
    return scrivox_main(num, args);
}
#endif
