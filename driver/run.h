// One whole run of the program, from the argument vector to the exit status.
#pragma once

struct run_settings;

/// Runs the program on num words (the program name first) and returns its
/// exit status: 0 when the message was written, 1 for the usage text, 2 on
/// any error, 3 when written with a warning.
int scrivox_main(int num, char** args);

/// The arguments after the program name applied to settings in order, a
/// parameter file's lines at the place of its @, as scrivox_main takes them.
/// False when one was refused, its message printed.
bool take_arguments(int num, char** args, run_settings& settings);
