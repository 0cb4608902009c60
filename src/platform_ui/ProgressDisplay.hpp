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
/// frame ends) the times go on by the clock, without asking the session. Beside them the
/// estimated relative error that 99 % of the pixels' mean luminances are at or below, with the
/// noise target when one is set ("error 2.35 % (target 1 %)"), once the session has an
/// estimate. Empty without a render. The window thread.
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

    /// The error text; empty while the session has no estimate.
    QString getErrorText() const;

    /// "error 2.35 %", with " (target 1 %)" for a target above 0; empty for a negative error
    /// (no estimate).
    static QString formatError(double errorPercentile, double noiseTarget);

private:
    void showTimes();

    QProgressBar* bar_;
    QLabel* times_;
    QLabel* error_;
    QTimer clock_;
    QElapsedTimer sinceReport_;
    control::RenderProgress last_;
};

}  // namespace lumicorder2::platform_ui
