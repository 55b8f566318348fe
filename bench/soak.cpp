// Soak run of the real qdaconfig: ten authenticated browser-like sessions send a random mix of editing
// commands (select, geometry, key, add, remove, setRuntimeOption) for the given time while the editor's
// desktop panes follow on a (virtual) X display. The program's resident memory is sampled every second.
//
// At the end every session must hold the same state, equal to a fresh one the server sends, and a save
// into a temporary folder must write exactly the windows and options of that state. Prints the memory
// figures (start, peak, end, and one line a minute), the command counts and rates, and the verdict;
// exits with 1 when a check fails.
//
// Usage: soak [SECONDS] [PATH_TO_QDACONFIG]      (default 60 seconds)

#include <signal.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/qda_config.h"
#include "config/screen_type.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using Clock = std::chrono::steady_clock;
namespace json = boost::json;

constexpr char kPsk[] = "soak-benchmark-key";
constexpr int kSessions = 10;
// Adds stop being sent above this many windows, so the layout stays the size of a real one.
constexpr std::size_t kMaxWindows = 40;
constexpr const char* kPong = R"({"type":"pong"})";

enum CommandKind { kSelect, kGeometry, kKey, kAdd, kRemove, kSetRuntimeOption, kCommandKinds };
constexpr std::array<const char*, kCommandKinds> kCommandNames = {"select", "geometry", "key",
                                                                  "add",    "remove",   "setRuntimeOption"};
// How often each kind is picked, out of 100.
constexpr std::array<int, kCommandKinds> kWeights = {20, 30, 25, 10, 8, 7};

// Resident memory of a process in KiB, from /proc/PID/status; 0 when it cannot be read.
long ResidentKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

// One session's loop: a random command, then a ping; everything before the pong is read away, and the
// newest state message is kept as the session's picture of the editor.
class Session {
public:
    Session(unsigned short port, unsigned seed) : client_(port), random_(seed) {
        const test::WsTestClient::Startup startup = client_.Authenticate(kPsk);
        lastState_ = startup.state;
        typeCount_ = static_cast<int>(json::parse(startup.types).at("types").as_array().size());
    }

    void RunUntil(Clock::time_point end) {
        while (Clock::now() < end) {
            const CommandKind kind = PickKind();
            client_.SendEncrypted(Build(kind));
            ++counts_[kind];
            const auto sent = Clock::now();
            RoundTrip();
            roundTrip_ += Clock::now() - sent;
        }
    }

    // Sends a ping and reads until its pong; keeps the newest state met on the way.
    void RoundTrip() {
        client_.SendEncrypted(R"({"type":"ping"})");
        for (;;) {
            const std::string message = client_.ReadEncrypted();
            if (message == kPong) return;
            ++received_;
            if (message.rfind(R"({"type":"state")", 0) == 0) lastState_ = message;
        }
    }

    // Asks for the start-up messages again and returns the state among them.
    std::string FreshState() {
        client_.SendEncrypted(R"({"type":"hello"})");
        const std::string state = client_.ReadEncrypted();
        client_.ReadEncrypted();  // the types message
        return state;
    }

    // Sends a command and waits until its answers are in.
    void RunCommand(const std::string& command) {
        client_.SendEncrypted(command);
        RoundTrip();
    }

    const std::string& lastState() const { return lastState_; }
    const std::array<long, kCommandKinds>& counts() const { return counts_; }
    long received() const { return received_; }
    Clock::duration roundTrip() const { return roundTrip_; }

private:
    CommandKind PickKind() {
        int roll = std::uniform_int_distribution<int>(0, 99)(random_);
        for (int kind = 0; kind < kCommandKinds; ++kind) {
            if ((roll -= kWeights[kind]) < 0) {
                // A full layout takes a removal instead of another window.
                if (kind == kAdd && Windows() >= kMaxWindows) return kRemove;
                return static_cast<CommandKind>(kind);
            }
        }
        return kGeometry;
    }

    std::size_t Windows() const { return json::parse(lastState_).at("displays").as_array().size(); }

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A window id from the newest state, sometimes one past the end or negative, as a page that lags
    // behind another session's removal would send.
    int AnyId() { return Between(-1, static_cast<int>(Windows())); }

    std::string Build(CommandKind kind) {
        json::object message;
        switch (kind) {
            case kSelect:
                message = {{"type", "select"}, {"id", AnyId()}};
                break;
            case kGeometry:
                message = {{"type", "geometry"},          {"id", AnyId()},
                           {"left", Between(-100, 1800)}, {"top", Between(-100, 1000)},
                           {"width", Between(30, 800)},   {"height", Between(30, 600)}};
                break;
            case kKey: {
                static constexpr std::array<const char*, 7> kKeys = {
                    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "+", "-", "Tab"};
                message = {{"type", "key"},
                           {"key", kKeys[static_cast<std::size_t>(Between(0, 6))]},
                           {"ctrl", Between(0, 1) == 1},
                           {"shift", Between(0, 1) == 1}};
                break;
            }
            case kAdd:
                message = {{"type", "add"},
                           {"displayType", Between(0, typeCount_ - 1)},
                           {"sdPage", Between(-1, 13)},
                           {"screenOnly", Between(0, 1) == 1}};
                break;
            case kRemove:
                message = {{"type", "remove"}, {"id", AnyId()}};
                break;
            case kSetRuntimeOption: {
                static constexpr std::array<const char*, 3> kOptions = {"allowPositionTuning",
                                                                        "noStartupTexts", "port"};
                const int option = Between(0, 2);
                message = {{"type", "action"}, {"action", "setRuntimeOption"}, {"option", kOptions[option]}};
                if (option == 2) {
                    message["value"] = Between(0, 65535);
                } else {
                    message["value"] = Between(0, 1) == 1 ? "true" : "false";
                }
                break;
            }
            case kCommandKinds:
                break;
        }
        return json::serialize(message);
    }

    test::WsTestClient client_;
    std::mt19937 random_;
    std::string lastState_;
    int typeCount_ = 0;
    std::array<long, kCommandKinds> counts_{};
    long received_ = 0;
    Clock::duration roundTrip_{};
};

// The differences between the windows and options of a state message and those of a saved file.
std::vector<std::string> CompareWithFile(const std::string& stateText, const std::string& path) {
    std::vector<std::string> problems;
    VIVOzezaz saved;
    if (!saved.loadFromXmlFile(path)) return {"the saved file does not load: " + path};
    const json::object state = json::parse(stateText).as_object();
    const auto integer = [](const json::value& value) { return static_cast<int>(value.as_int64()); };
    if (integer(state.at("port")) != saved.udpPort()) problems.push_back("port differs");
    if (state.at("allowPositionTuning").as_bool() != saved.positionTuning()) {
        problems.push_back("allowPositionTuning differs");
    }
    if (state.at("noStartupTexts").as_bool() != saved.noStartupTexts())
        problems.push_back("noStartupTexts differs");
    const json::array& displays = state.at("displays").as_array();
    if (displays.size() != saved.windowSpecs().size()) {
        problems.push_back("the file has " + std::to_string(saved.windowSpecs().size()) +
                           " windows, the state " + std::to_string(displays.size()));
        return problems;
    }
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const json::object& display = displays[i].as_object();
        const WindowSpec& spec = saved.windowSpecs()[i];
        const int type = spec.screenType() != nullptr ? spec.screenType()->index() : -1;
        // A window without a page is null in the state; it stands for a number no page has.
        constexpr int kNoPage = -1000;
        const int page = spec.sdpage() ? static_cast<int>(*spec.sdpage()) : kNoPage;
        const int statePage = display.at("sdPage").is_null() ? kNoPage : integer(display.at("sdPage"));
        if (integer(display.at("type")) != type || integer(display.at("left")) != spec.x() ||
            integer(display.at("top")) != spec.y() || integer(display.at("width")) != spec.width() ||
            integer(display.at("height")) != spec.height() ||
            integer(display.at("border")) != spec.border() ||
            display.at("screenOnly").as_bool() != spec.screenOnly() || statePage != page) {
            problems.push_back("window " + std::to_string(i) + " differs: " + json::serialize(display));
        }
    }
    return problems;
}

int Run(std::chrono::seconds duration, const std::string& program) {
    std::unique_ptr<test::VirtualDisplay> virtualDisplay;
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        virtualDisplay = std::make_unique<test::VirtualDisplay>();
        display = virtualDisplay->display();
    }
    test::TempDir dir;
    const unsigned short port = test::FreePort();
    test::RunningProgram editor({program, "-r", "-p", std::to_string(port)},
                                {{"LOCALAPPDATA", dir.path().string()},
                                 {"DISPLAY", display},
                                 {"SDL_VIDEODRIVER", "x11"},
                                 {"VIVOZEZAZ_PSK", kPsk}},
                                dir / "qdaconfig.log");
    if (!editor.WaitForOutput("Remote server listening")) {
        throw std::runtime_error("the editor did not start:\n" + editor.Output());
    }
    std::printf("qdaconfig (PID %d) on display %s%s, %d sessions, %lld s\n", editor.pid(), display.c_str(),
                virtualDisplay ? " (Xvfb)" : "", kSessions, static_cast<long long>(duration.count()));

    std::vector<std::unique_ptr<Session>> sessions;
    const unsigned seed = std::random_device{}();
    for (int i = 0; i < kSessions; ++i) sessions.push_back(std::make_unique<Session>(port, seed + i));

    // Memory, every second, from the moment all sessions are in.
    std::atomic<bool> sampling{true};
    std::mutex samplesMutex;
    std::vector<long> samples;
    const auto begin = Clock::now();
    std::thread sampler([&] {
        for (int second = 0; sampling; ++second) {
            const long kib = ResidentKiB(editor.pid());
            {
                std::lock_guard<std::mutex> lock(samplesMutex);
                samples.push_back(kib);
            }
            if (second % 60 == 0) {
                std::printf("  %5d s  RSS %8.1f MiB\n", second, MiB(kib));
                std::fflush(stdout);
            }
            std::this_thread::sleep_until(begin + std::chrono::seconds(second + 1));
        }
    });

    const auto end = begin + duration;
    std::vector<std::thread> workers;
    std::vector<std::string> failures;
    std::mutex failuresMutex;
    for (auto& session : sessions) {
        workers.emplace_back([&, s = session.get()] {
            try {
                s->RunUntil(end);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(failuresMutex);
                failures.push_back(std::string("a session failed: ") + e.what());
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    sampling = false;
    sampler.join();

    std::array<long, kCommandKinds> counts{};
    long commands = 0;
    long received = 0;
    Clock::duration roundTrips{};
    for (const auto& session : sessions) {
        for (int kind = 0; kind < kCommandKinds; ++kind) counts[kind] += session->counts()[kind];
        received += session->received();
        roundTrips += session->roundTrip();
    }
    for (long count : counts) commands += count;

    if (failures.empty()) {
        // Every command has been answered, so every broadcast it caused is on its way; one more round trip
        // per session reads them all.
        for (auto& session : sessions) session->RoundTrip();
        const std::string fresh = sessions.front()->FreshState();
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (sessions[i]->lastState() != fresh) {
                failures.push_back("session " + std::to_string(i) + " holds another state than the server");
            }
        }
        const std::string path = (dir / "saved" / "soak_layout.xml").string();
        std::filesystem::create_directories(dir / "saved");
        sessions.front()->RunCommand(
            json::serialize(json::object{{"type", "action"}, {"action", "saveAs"}, {"path", path}}));
        const std::string afterSave = sessions.front()->lastState();
        const json::object saveState = json::parse(afterSave).as_object();
        if (saveState.at("configPath").as_string() != path || saveState.at("dirty").as_bool()) {
            failures.push_back("the state after the save does not name the saved, clean file");
        }
        for (const std::string& problem : CompareWithFile(fresh, path)) failures.push_back(problem);
        std::printf("final layout: %zu windows\n", json::parse(fresh).at("displays").as_array().size());
    }

    long peak = 0;
    for (long kib : samples) peak = std::max(peak, kib);
    std::printf("\nRSS  start %.1f MiB  peak %.1f MiB  end %.1f MiB  (%zu samples)\n", MiB(samples.front()),
                MiB(peak), MiB(samples.back()), samples.size());
    std::printf(
        "commands %ld in %.0f s: %.1f/s over all sessions, %.1f/s per session, mean round trip %.2f ms\n",
        commands, elapsed, static_cast<double>(commands) / elapsed,
        static_cast<double>(commands) / elapsed / kSessions,
        commands > 0
            ? std::chrono::duration<double, std::milli>(roundTrips).count() / static_cast<double>(commands)
            : 0.0);
    for (int kind = 0; kind < kCommandKinds; ++kind)
        std::printf("  %-17s %9ld\n", kCommandNames[kind], counts[kind]);
    std::printf("messages received by the sessions: %ld (%.1f/s)\n", received,
                static_cast<double>(received) / elapsed);

    // In interactive mode the editor ends by itself when its last session closes.
    sessions.clear();
    std::optional<int> status = editor.WaitForExit();
    if (!status) {
        failures.push_back("the editor did not end when its last session closed");
        editor.Signal(SIGTERM);
        status = editor.WaitForExit();
    }
    if (status != 0)
        failures.push_back("the editor ended with status " + std::to_string(status.value_or(-1)));
    for (const std::string& failure : failures) std::printf("FAIL: %s\n", failure.c_str());
    std::printf("%s\n",
                failures.empty() ? "PASS: all sessions agree with the server and the saved file" : "FAILED");
    return failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vivozezaz

int main(int argc, char** argv) {
    try {
        const std::chrono::seconds duration(argc > 1 ? std::atoi(argv[1]) : 60);
        return vivozezaz::Run(duration, argc > 2 ? argv[2] : VIVOZEZAZ_QDACONFIG);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
