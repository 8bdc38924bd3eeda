// progress.h - the progress line of the zelex tool's long runs (export,
// import) on standard error.
//
// Nothing is printed unless standard error is a terminal, and nothing
// before the run has lasted a second; then one line, rewritten in place
// at most four times a second: the objects done, the rate and, when the
// whole is known, an estimate of the time left.  Finish ends the line.
#ifndef ZELEX_TOOL_PROGRESS_H
#define ZELEX_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace zelex_tool {

class Progress {
public:
    // `what` names the run ("export"); `total` is the size of the whole in
    // the units Update's `done` counts (0: unknown, no estimate).
    Progress(std::string what, uint64_t total);
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    ~Progress() { Finish(); }

    // `objects` done so far, and `done` of the total's units.  Cheap: the
    // clock is read every 256 calls.
    void Update(uint64_t objects, uint64_t done) {
        if (enabled_ && (++calls_ & 255) == 0) Show(objects, done);
    }
    // Ends the line (when one was printed).
    void Finish();

private:
    void Show(uint64_t objects, uint64_t done);

    using Clock = std::chrono::steady_clock;
    std::string what_;
    uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    uint64_t calls_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_PROGRESS_H
