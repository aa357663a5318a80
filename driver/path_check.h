// Paths that the system would take for another file.
#pragma once

/// Whether the system takes every part of path, the value of the switch
/// `what` names (-F, -N, @), as it stands; false after the error that names
/// the part it would cut.
bool path_kept_whole(const char* path, const char* what);
