/*
 * Maps numeric ids to the program's fixed texts through a table built at compile time. One
 * function searches the table and returns a pointer; the other wraps it for callers that want a
 * string. Nothing here changes at run time, so both can be called from any thread.
 */
#include "platform_ui/StringTable.hpp"

#include <array>
#include <utility>

namespace lumicorder2::platform_ui {
namespace {

// The about text: the program name spaced out, two tabs, an empty line, the line that says
// where the program comes from, and a final line break.
constexpr const char* aboutTextValue =
    "L u m i c o r d e r 2\t\t\n\nLumicorder 2.1 - a physically based progressive renderer\n";

// The size is written out and must follow the list: an entry too many does not compile, while one
// too few leaves a pair of 0 and null at the end. The order matters only if an id appears twice,
// as the first match wins.
constexpr std::array<std::pair<int, const char*>, 31> entries{{
    {StringTable::labelStart, "start"},
    {StringTable::labelStop, "stop"},
    {StringTable::labelSave, "save"},
    {StringTable::labelGlare, "glare"},
    {StringTable::labelTone, "tone"},
    {StringTable::labelInfo, "info"},
    {StringTable::labelAbout, "about"},
    {StringTable::setBackground, "set background"},
    {StringTable::aboutCaption, "about"},
    {StringTable::aboutText, aboutTextValue},
    {StringTable::chooseSceneTitle, "choose a Lumicorder2 scene or options file"},
    {StringTable::saveImageTitle, "save an image file"},
    {StringTable::waitingFrameEnd, "waiting until current frame finishes..."},
    {StringTable::waitingStopPoint, "waiting until stop point reached..."},
    {StringTable::inappropriateFileType, "inappropriate file type"},
    {StringTable::extensionRequired,
     "the filename must end with one of the allowed file extensions"},
    {StringTable::pageFontFace, "lucida console"},
    {StringTable::noInstance, "couldnt get hInstance"},
    {StringTable::noButtonBarWindow, "couldnt create button bar window"},
    {StringTable::noButtons, "couldnt add buttons to button bar"},
    {StringTable::fileDialogFailure, "file dialog failure"},
    {StringTable::cursorLoadFailed, "cursor load failed"},
    {StringTable::noBackBufferContext, "couldnt get dc for backbuffer"},
    {StringTable::registerClassFailed, "RegisterClassEx failed"},
    {StringTable::createWindowFailed, "CreateWindow failed"},
    {StringTable::noStatusBar, "couldnt create status bar"},
    {StringTable::buttonsNotEnabled, "couldnt enable buttons"},
    {StringTable::initializingRender, "initializing render..."},
    {StringTable::renderThreadStoppedOddly, "the render thread has stopped in an odd manner"},
    {StringTable::renderingStoppedOddly, "rendering stopped oddly"},
    {StringTable::initializingRenderFailed, "initializing render failed"},
}};

}  // namespace

// Searches from the front, which is enough for a table this short. The texts are string literals,
// so the returned pointer stays valid for the whole run and must not be freed. The program's entry
// also passes this function by address as a text lookup, so its signature has to fit that use.
const char* StringTable::lookup(int id) noexcept {
    for (const auto& [key, text] : entries) {
        if (key == id) {
            return text;
        }
    }
    // Null marks an unknown id, so callers of this function can tell it from a text.
    return nullptr;
}

std::string StringTable::get(int id) {
    const char* text = lookup(id);
    // Building a std::string from null is undefined, so an unknown id becomes an empty string
    // here.
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace lumicorder2::platform_ui
