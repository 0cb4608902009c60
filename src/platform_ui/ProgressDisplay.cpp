/*
 * Turns render reports into a progress bar, a time text and an error text. The last report is kept
 * together with a timer started on its arrival; a one-second clock then rewrites only the times
 * from these two, so they advance between reports. The clock runs only while the last report says
 * the render is working, and clearing stops it and hides all three parts.
 */
#include "platform_ui/ProgressDisplay.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace lumicorder2::platform_ui {
namespace {

// The bar counts in thousandths of the sampling, not in frames: a fraction of 0.25 sets it to 250.
constexpr int barSteps = 1000;

}  // namespace

ProgressDisplay::ProgressDisplay(QWidget* parent)
    : QWidget(parent),
      bar_(new QProgressBar(this)),
      times_(new QLabel(this)),
      error_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(true);
    bar_->setMinimumWidth(160);
    bar_->setMaximumWidth(220);
    times_->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(bar_);
    layout->addWidget(times_);
    error_->setContentsMargins(8, 0, 0, 0);
    error_->setToolTip(QStringLiteral(
        "the relative standard error of the pixels' mean luminance that 99 % of the pixels are "
        "at or below, and the noise target the render ends at"));
    layout->addWidget(error_);
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &ProgressDisplay::showTimes);
    clear();
}

ProgressDisplay::~ProgressDisplay() = default;

void ProgressDisplay::showProgress(const control::RenderProgress& progress) {
    last_ = progress;
    // Restarted with the stored report, since showTimes adds the time passed since then to the
    // report's durations.
    sinceReport_.start();
    const float fraction = std::clamp(progress.fractionCompleted, 0.0f, 1.0f);
    bar_->setValue(static_cast<int>(std::lround(fraction * barSteps)));
    const int total = estimateTotalFrames(progress.framesCompleted, fraction);
    if (progress.isFinished) {
        bar_->setFormat(QStringLiteral("complete: %1 frames").arg(progress.framesCompleted));
    } else if (total == 0) {
        bar_->setFormat(QStringLiteral("frame %1").arg(progress.framesCompleted));
    } else {
        bar_->setFormat(
            QStringLiteral("frame %1 of about %2").arg(progress.framesCompleted).arg(total));
    }
    bar_->setVisible(true);
    times_->setVisible(true);
    error_->setText(formatError(progress.errorPercentile, progress.noiseTarget));
    // Without an estimate the text is empty, and the label is hidden with it.
    error_->setVisible(!error_->text().isEmpty());
    if (progress.isWorking) {
        clock_.start();
    } else {
        clock_.stop();
    }
    // Called directly so that the new times appear now rather than at the next tick, and also when
    // the clock has just been stopped.
    showTimes();
}

void ProgressDisplay::clear() {
    clock_.stop();
    last_ = control::RenderProgress();
    bar_->reset();
    bar_->setVisible(false);
    times_->clear();
    times_->setVisible(false);
    error_->clear();
    error_->setVisible(false);
}

QString ProgressDisplay::formatDuration(int seconds) {
    // Negative durations show as 0:00:00. Hours are not padded or wrapped: 3725 seconds give
    // "1:02:05".
    const int s = std::max(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

int ProgressDisplay::estimateTotalFrames(int framesCompleted, float fractionCompleted) {
    // Written as a negated comparison so that a NaN fraction gives 0 as well, which the caller
    // shows as a frame count without a total.
    if (framesCompleted <= 0 || !(fractionCompleted > 0.0f)) {
        return 0;
    }
    // Rounded up: 7 frames at a fraction of 0.3 give 23.3, so 24. The upper bound below keeps a
    // tiny fraction from overflowing int.
    const double total = std::ceil(framesCompleted / static_cast<double>(fractionCompleted));
    return static_cast<int>(std::clamp(total, static_cast<double>(framesCompleted), 1.0e9));
}

QString ProgressDisplay::getTimeText() const {
    return times_->text();
}

QString ProgressDisplay::getErrorText() const {
    return error_->text();
}

QString ProgressDisplay::formatError(double errorPercentile, double noiseTarget) {
    // The negation also catches NaN, which compares false with everything.
    if (!(errorPercentile >= 0.0)) {
        return QString();
    }
    QString text = QStringLiteral("error %1 %").arg(errorPercentile * 100.0, 0, 'f', 2);
    if (noiseTarget > 0.0) {
        text += QStringLiteral(" (target %1 %)").arg(noiseTarget * 100.0, 0, 'g', 4);
    }
    return text;
}

void ProgressDisplay::showTimes() {
    // While the session works, its time goes on from the last report.
    const int running = last_.isWorking ? static_cast<int>(sinceReport_.elapsed() / 1000) : 0;
    const int elapsed = last_.workDurationTotal + running;
    QString text = QStringLiteral("time %1").arg(formatDuration(elapsed));
    if (!last_.isFinished && last_.estimatedTotalDuration > 0) {
        // With 40 seconds left in the report and 3 passed since, 37 are shown. An overdue estimate
        // stops at 0.
        text += QStringLiteral(", about %1 left")
                    .arg(formatDuration(std::max(last_.estimatedRemainingDuration - running, 0)));
    }
    times_->setText(text);
}

}  // namespace lumicorder2::platform_ui
