// Exit statuses of the command, shared by every subcommand's work.
#pragma once

inline constexpr int EXIT_FINE = 0, EXIT_PROBLEM = 1, EXIT_USAGE = 2;
