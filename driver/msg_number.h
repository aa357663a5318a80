// Message numbers: the next free one in a netmail directory.
#pragma once

#include "platform/dir_scan.h"

constexpr int msg_number_max = 32767; // numbers are signed 16-bit

/// One more than the largest number with which the name of a message file in
/// path begins (path as it stands before a file name, empty for the current
/// directory; ext the extension with its dot, any letter case matching), or
/// 1 when there is none. Only files count. A name is read as "%d" reads it
/// once cut at its first '.'; numbers below 1 and above msg_number_max count
/// as none. The result is msg_number_max + 1 when the directory already holds
/// the highest number: the caller must refuse it; -1 when the directory exists but could not
/// be opened or read to its end for a failure of the system. The names of temporary files of staged
/// files that the search passes go to leftovers, when given. Creates, reserves and removes nothing.
int findnum(const char* path, const char* ext, staged_leftovers* leftovers = nullptr);
