#include "platform_ui/ProgramEntry.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    // The window's handlers report their own errors; this is the program entry's catch point,
    // for whatever escapes outside them (the application's set-up, the event loop), so that no
    // failure ends the program without its reason in the log and on standard error.
    try {
        return lumicorder2::platform_ui::ProgramEntry::run(argc, argv);
    } catch (...) {
        const std::string text = korvane::utility::caughtExceptionText();
        try {
            korvane::utility::Logger log;
            log << "***  " << text;
        } catch (...) {
            // The log is the last resort; standard error still gets the text.
        }
        std::cerr << "lumicorder2: " << text << '\n';
    }
    return 1;
}
