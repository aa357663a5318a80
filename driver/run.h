// One whole run of the program, from the argument vector to the exit status.
#pragma once

/// Runs the program on num words (the program name first) and returns its
/// exit status: 0 when the message was written, 1 for the usage text, 2 on
/// any error. Expects the run settings at their initial values.
int scrivox_main(int num, char** args);
