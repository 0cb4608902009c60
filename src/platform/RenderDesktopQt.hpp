#pragma once

#include "control/RenderDesktop.hpp"
#include "platform/WindowChannel.hpp"

#include <QObject>
#include <string>

namespace lumicorder2::platform {

/// A render session bound to one window: it renders on a thread of its own
/// (`korvane::system::SystemThread`) and delivers its three announcements, a row update, a
/// frame end and the render end, to the window's thread as the signals `rowUpdated`,
/// `frameEnded` and `renderEnded`. Each carries a copy of the status's one-line text, valid
/// while the signal is handled, and the row or whether the image changed.
///
/// Delivery is synchronous: the render thread waits until the window thread has handled the
/// signal, holding no lock and counting as suspended meanwhile (it is absent from the
/// session's suspension gate), so the window may call any operation of the session while it
/// handles one. The one thing the window thread must not do is wait for the render thread
/// while the render thread waits for it; so once the session is ending (`stopForcibly`, the
/// destructor, or any other thread waiting for the render thread's end) announcements are no
/// longer delivered: one that waits is given up and later ones are dropped. A signal already
/// being handled finishes on the window thread with its own copy of the text.
///
/// The object lives in the window's thread; the signals are emitted there, so slots connected
/// to them run directly. The frame end of `setRgbImage`, called on the window thread, is
/// emitted at once.
class RenderDesktopQt : public QObject, public control::RenderDesktop {
    Q_OBJECT

public:
    static constexpr const char* className = "lumicorder2::platform::RenderDesktopQt";

    /// The announcements, as `sendWindowMessage` numbers them.
    static constexpr int rowUpdateMessage = 1;
    static constexpr int frameEndMessage = 2;
    static constexpr int renderEndMessage = 3;

    /// Reads the files of the stem (see `control::RenderDesktop`); the announcements go to the
    /// thread of the window. Exceptions of the files leave the constructor.
    RenderDesktopQt(const std::string& fileNameStem, QObject& window,
                    bool isSavingAtOpening = true);

    /// Gives up any announcement on its way, then ends the render thread as the session does.
    ~RenderDesktopQt() override;

    /// Gives up any announcement on its way (the window thread is about to wait for the render
    /// thread), then the session's forced stop.
    void stopForcibly() override;

    /// Whether announcements are still delivered.
    bool isDelivering() const noexcept { return !channel_.isClosed(); }

signals:
    void rowUpdated(const std::string& statusText, int row);
    void frameEnded(const std::string& statusText, bool isImageChanged);
    void renderEnded(const std::string& statusText, bool isImageChanged);

protected:
    void announceRowUpdate(int row, const control::RenderProgress& progress) override;
    void announceFrameEnd(bool isImageChanged, const control::RenderProgress& progress) override;
    void announceRenderEnd(bool isImageChanged, const control::RenderProgress& progress) override;

    /// Emits the announcement's signal on the window thread with the text and the value (the
    /// row, or 1 or 0 for whether the image changed) and waits until it has been handled.
    /// Returns whether it was handled; false when the session is ending.
    virtual bool sendWindowMessage(int message, int value, const std::string& statusText);

private:
    void emitMessage(int message, int value, const std::string& statusText);

    WindowChannel channel_;
};

}  // namespace lumicorder2::platform
