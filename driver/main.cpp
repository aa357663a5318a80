#include "run.h"

int
main(int num, char** args)
{
    return scrivox_main(num, args);
}
