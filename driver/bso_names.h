// The names of a BinkleyTerm-style outbound: where a node's packets, flow
// file and busy flag go, and the flavour that the mailer reads from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct run_settings;

/// How urgently the mailer sends: from the attribute letters (-Bi, -Bc,
/// -Bd, -Bh, in that order of precedence), else normal.
enum class flavour { normal, crash, hold, direct, immediate };
flavour flavour_of(const run_settings& settings);

/// The letter that a flavour gives the extension of a flow file (?lo).
char flow_letter(flavour f);

/// Where a node's files are in the outbound: dirs, the directories from the
/// outbound down to the one that holds them (the zone's, a point's), each
/// ending in the separator; base, their path without the extension
/// (NNNNnnnn, or 0000PPPP in the node's .pnt directory).
struct node_files {
    std::vector<std::string> dirs;
    std::string base;
};

/// The files of z:n/f.p in the outbound (which ends in sep), whose own zone
/// (the directory itself) is own_zone; other zones get outbound.ZZZ, in
/// hexadecimal.
node_files files_of(const std::string& outbound, char sep, int own_zone, int z, int n, int f,
                    int p);
