/*
 * Redirects spdlog's default logger into memory for a test's scope, so tests can check what was
 * logged and at which level. The constructor installs a trace-level logger writing to a private
 * sink, and the destructor puts back the logger that was default before. The sink stores each
 * message's level and text, and every query works on a copy taken under the sink's mutex.
 * Overlapping captures must end in reverse order, since each restores whatever was default when it
 * was built.
 */
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vivozezaz::test {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;

    bool operator==(const LogLine& other) const { return level == other.level && text == other.text; }
};

// Collects the default logger's messages for the life of the object, then restores the previous
// default logger. Thread-safe: server and monitoring threads log too.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        // Trace level lets every message through, whatever level the previous default logger had.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy, so callers can iterate while other threads keep logging.
    std::vector<LogLine> Lines() const { return sink_->Lines(); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines()) texts.push_back(line.text);
        return texts;
    }
    // Both the level and the whole text must match; a substring does not count.
    bool Contains(spdlog::level::level_enum level, const std::string& text) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), LogLine{level, text}) != lines.end();
    }
    std::size_t Count(const std::string& text) const {
        const auto texts = Texts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    void Clear() { sink_->Clear(); }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<LogLine> Lines() {
            std::lock_guard<std::mutex> lock(mutex_);
            return lines_;
        }
        void Clear() {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.clear();
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            // No lock is taken here because base_sink holds its mutex around sink_it_. The payload
            // is the message text alone, without level or time.
            lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
        }
        void flush_() override {}

    private:
        std::vector<LogLine> lines_;
    };

    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

}  // namespace vivozezaz::test
