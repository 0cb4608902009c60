#pragma once

#include <string>

namespace lumicorder2::platform_ui {

/// The desktop program's texts, keyed by their numbers 400..436 (the numbers the window, the
/// dialogs and the system errors use to name them). Numbers without a text are gaps in the
/// table. Constant data: any thread may read it at any time.
class StringTable {
public:
    static constexpr int labelStart = 400;
    static constexpr int labelStop = 401;
    static constexpr int labelSave = 402;
    static constexpr int labelGlare = 403;
    static constexpr int labelTone = 404;
    static constexpr int labelInfo = 405;
    static constexpr int labelAbout = 406;
    static constexpr int setBackground = 407;
    static constexpr int aboutCaption = 408;
    static constexpr int aboutText = 409;
    static constexpr int chooseSceneTitle = 410;
    static constexpr int saveImageTitle = 411;
    static constexpr int waitingFrameEnd = 413;
    static constexpr int waitingStopPoint = 414;
    static constexpr int inappropriateFileType = 415;
    static constexpr int extensionRequired = 416;
    static constexpr int pageFontFace = 418;
    static constexpr int noInstance = 419;
    static constexpr int noButtonBarWindow = 420;
    static constexpr int noButtons = 421;
    static constexpr int fileDialogFailure = 422;
    static constexpr int cursorLoadFailed = 423;
    static constexpr int noBackBufferContext = 424;
    static constexpr int registerClassFailed = 425;
    static constexpr int createWindowFailed = 426;
    static constexpr int noStatusBar = 428;
    static constexpr int buttonsNotEnabled = 429;
    static constexpr int initializingRender = 430;
    static constexpr int renderThreadStoppedOddly = 434;
    static constexpr int renderingStoppedOddly = 435;
    static constexpr int initializingRenderFailed = 436;

    static constexpr int firstId = 400;
    static constexpr int lastId = 436;

    /// The text of a number, or null when the table has none for it. Its signature is that of
    /// the program-text lookup that system errors use.
    static const char* lookup(int id) noexcept;

    /// Whether the table has a text for the number.
    static bool has(int id) noexcept { return lookup(id) != nullptr; }

    /// The text of a number; the empty text when the table has none.
    static std::string get(int id);

    StringTable() = delete;
};

}  // namespace lumicorder2::platform_ui
