// Names that both platform layers form and compare in the same way.
#pragma once

#include <string>
#include <string_view>

/// True when name ends in suffix, ASCII letters compared without regard to case.
bool ends_with_nocase(std::string_view name, std::string_view suffix);

/// The temporary name of a staged file: in the directory prefix dir, a
/// dot-name that no mail processor takes for a message, made unique by the
/// process id and, from the second attempt on, the attempt number.
std::string staged_temp_name(const char* dir, long pid, int attempt);
