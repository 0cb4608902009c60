#include "platform_ui/ProgramEntry.hpp"

int main(int argc, char** argv) {
    return lumicorder2::platform_ui::ProgramEntry::run(argc, argv);
}
