// How the platform knows the local time zone.
#pragma once

/// The value of TZ when the platform reads local time by it but cannot read
/// this one (DOS knows only the POSIX form, "CET-1CEST,M3.5.0,M10.5.0/3"),
/// so that it takes local time for UTC; null when TZ is read, is not set, or
/// the system keeps its zones itself.
const char* unread_tz();
