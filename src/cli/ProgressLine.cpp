/*
 * Turns progress snapshots into console text and writes them to one stream, either redrawing a
 * terminal line or appending log lines. The text is built without touching the object; the show
 * methods choose between the two forms and decide when to write. The length of the drawn text and
 * the last frame count seen carry over from call to call, so the start is shown first, then the
 * frames, and the end last.
 */
#include "cli/ProgressLine.hpp"

#include "utility/TimePoint.hpp"

#include <iomanip>
#include <sstream>

namespace lumicorder2::cli {
namespace {

std::string durationText(int seconds) {
    std::string text;
    korvane::utility::TimePoint::getDurationText(seconds, text);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& stream, bool isTerminal)
    : stream_(stream), isTerminal_(isTerminal) {}

std::string ProgressLine::makeText(const control::RenderProgress& progress, bool isFrameLine) {
    std::ostringstream text;
    // Keeps digits ungrouped and the decimal point a dot, whatever the global locale is.
    text.imbue(std::locale::classic());
    // The cast cuts off the fraction: 0.349 shows as 34%.
    const int percent = static_cast<int>(progress.fractionCompleted * 100.0f);
    if (isFrameLine) {
        text << "frame " << progress.framesCompleted << " rendered";
    } else {
        text << "frame " << progress.framesCompleted + 1;
    }
    text << "  |  " << percent << "% done  |  taken " << durationText(progress.workDurationTotal)
         << "  |  ";
    if (progress.estimatedRemainingDuration > 0) {
        text << durationText(progress.estimatedRemainingDuration) << " left";
    } else {
        text << "time left unknown";
    }
    // A negative percentile means there is no estimate, and the target is then left out too.
    // 0.0123 prints as 1.23%, and the two fixed decimals set here also hold for the target.
    if (progress.errorPercentile >= 0.0) {
        text << "  |  error " << std::fixed << std::setprecision(2)
             << progress.errorPercentile * 100.0 << "%";
        if (progress.noiseTarget > 0.0) {
            text << " (target " << progress.noiseTarget * 100.0 << "%)";
        }
    }
    return text.str();
}

void ProgressLine::showStart(const control::RenderProgress& progress) {
    framesShown_ = progress.framesCompleted;
    if (isTerminal_) {
        draw(makeText(progress, false));
    }
}

void ProgressLine::showFrame(const control::RenderProgress& progress) {
    if (isTerminal_) {
        draw(makeText(progress, false));
    } else if (progress.framesCompleted != framesShown_) {
        stream_ << makeText(progress, true) << '\n' << std::flush;
    }
    framesShown_ = progress.framesCompleted;
}

void ProgressLine::showEnd(const control::RenderProgress& progress) {
    if (isTerminal_ && drawnLength_ > 0) {
        // The line last told of the frame that would have come next.
        draw(makeText(progress, true));
    }
    finishLine();
    stream_ << progress.statusText << '\n' << std::flush;
}

void ProgressLine::draw(const std::string& text) {
    stream_ << '\r' << text;
    // A shorter text would leave the tail of the old one on screen: 40 characters after 45 are
    // followed by 5 spaces.
    if (text.size() < drawnLength_) {
        stream_ << std::string(drawnLength_ - text.size(), ' ');
    }
    stream_ << std::flush;
    drawnLength_ = text.size();
}

void ProgressLine::finishLine() {
    // Zeroing the length makes a second call do nothing and keeps the next draw from padding a
    // fresh line.
    if (isTerminal_ && drawnLength_ > 0) {
        stream_ << '\n';
        drawnLength_ = 0;
    }
}

}  // namespace lumicorder2::cli
