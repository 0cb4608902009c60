#include "cli/CommandLine.hpp"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return lumicorder2::cli::CommandLine::run(arguments, std::cout, std::cerr,
                                              ::isatty(STDOUT_FILENO) == 1);
}
