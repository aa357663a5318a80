// What the helpers take from the options of the test main, besides what
// test_util.h offers.
#pragma once

#include <string>
#include <vector>

/// The names of the variables that --pass-env= passes on to the runs.
const std::vector<std::string>& passed_env_names();
