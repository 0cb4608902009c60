#include "cli/CommandLine.hpp"
#include "cli/Commands.hpp"
#include "utility/Exception.hpp"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The commands report their own errors; this is the last catch, for whatever escapes the
    // parsing of the command line, so that no failure ends the program without its reason.
    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return lumicorder2::cli::CommandLine::run(arguments, std::cout, std::cerr,
                                                  ::isatty(STDOUT_FILENO) == 1);
    } catch (...) {
        std::cerr << "lumicorder2-cli: " << korvane::utility::caughtExceptionText() << '\n';
    }
    return lumicorder2::cli::Commands::exitError;
}
