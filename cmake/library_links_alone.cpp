// The program that links the whole installed library and nothing else: it
// builds only while the library needs nothing outside itself.
int
main()
{
    return 0;
}
