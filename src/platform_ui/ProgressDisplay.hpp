#pragma once

#include "control/RenderProgress.hpp"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace lumicorder2::platform_ui {

/// The status bar's view of a render's progress: a bar of the frames done against the frames
/// the whole image is estimated to take (from the fraction of its sampling done), and the
/// rendering time so far and the estimated time left. Between the session's reports (at
/// frame ends) the times go on by the clock, without asking the session. Empty without a
/// render. The window thread.
class ProgressDisplay : public QWidget {
    Q_OBJECT

public:
    explicit ProgressDisplay(QWidget* parent = nullptr);
    ~ProgressDisplay() override;

    /// Shows a report of the session.
    void showProgress(const control::RenderProgress& progress);

    /// Empties the display (no render).
    void clear();

    /// "H:MM:SS".
    static QString formatDuration(int seconds);

    /// The frames the whole image is estimated to take: the frames done over the fraction of
    /// the sampling done, never fewer than are done; 0 while nothing is done.
    static int estimateTotalFrames(int framesCompleted, float fractionCompleted);

    QProgressBar& getBar() noexcept { return *bar_; }

    QString getTimeText() const;

private:
    void showTimes();

    QProgressBar* bar_;
    QLabel* times_;
    QTimer clock_;
    QElapsedTimer sinceReport_;
    control::RenderProgress last_;
};

}  // namespace lumicorder2::platform_ui
