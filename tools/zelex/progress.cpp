// progress.cpp - the progress line of long runs (see progress.h).
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zelex_tool {
namespace {

// The run must have lasted this long before a line shows.  A test may
// shorten it with ZELEX_PROGRESS_AFTER_MS, to see the line without a
// long run.
std::chrono::milliseconds Delay() {
    const char *text = std::getenv("ZELEX_PROGRESS_AFTER_MS");
    return std::chrono::milliseconds(text != nullptr ? std::atol(text) : 1000);
}

}  // namespace

Progress::Progress(std::string what, uint64_t total)
    : what_(std::move(what)), total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

void Progress::Show(uint64_t objects, uint64_t done) {
    const Clock::time_point now = Clock::now();
    if (now - start_ < Delay() || now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(objects) / seconds : 0;
    std::string line = "\r" + what_ + ": " + std::to_string(objects) + " objects, " +
                       std::to_string(static_cast<uint64_t>(rate)) + "/s";
    if (total_ > 0 && done > 0 && done <= total_) {
        const double left = seconds * static_cast<double>(total_ - done) / static_cast<double>(done);
        line += ", about " + std::to_string(static_cast<uint64_t>(left + 0.5)) + " s left";
    }
    line += "\x1b[K";  // clears what a longer earlier line left
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Finish() {
    if (!shown_) return;
    std::fputc('\n', stderr);
    shown_ = false;
}

}  // namespace zelex_tool
