// Frames and CPU of the real qdaconfig on a virtual X display (Mesa's software rasteriser), with 2, 20
// and 100 panes, while a browser-like client sends geometry commands:
//   - update latency: from sending a geometry command until the moved pane shows on the screen, one
//     command at a time, p50 and p99; the number of such updates per second is the frame rate a
//     client waiting for each change sees;
//   - flood: the client sends commands as fast as the server takes them for a few seconds; the screen
//     is sampled all the while and every change of the watched pixel counts as a frame (a lower bound:
//     frames that show the same picture as the one before are not seen), with the program's CPU use;
//   - idle: the program's CPU use with its window shown and nothing happening.
//
// Usage: frame_time [PATH_TO_QDACONFIG]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "screen_probe.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using Clock = std::chrono::steady_clock;
using bench::ScreenProbe;

constexpr char kPsk[] = "frame-time-benchmark-key";
constexpr int kLatencySamples = 200;
constexpr std::chrono::seconds kFloodTime{5};
constexpr std::chrono::seconds kIdleTime{10};
// The watched pane moves between here and 1000 pixels to the right; the probe sits inside its first place.
constexpr int kProbeX = 100;
constexpr int kProbeY = 75;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(rank, samples.size() - 1)];
}

// User plus system CPU time of a process, in seconds.
double CpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The layout: the watched pane first, then the others in a grid below it.
std::string Layout(int panes) {
    std::string xml;
    const auto screen = [&xml](int type, int x, int y, int w, int h) {
        xml += "<screen>\n<index>" + std::to_string(type) + "</index>\n<left>" + std::to_string(x) +
               "</left>\n<top>" + std::to_string(y) + "</top>\n<width>" + std::to_string(w) +
               "</width>\n<height>" + std::to_string(h) + "</height>\n<border>4</border>\n</screen>\n";
    };
    screen(0, 0, 0, 200, 150);
    for (int i = 1; i < panes; ++i) screen(i % 19, 10 + (i - 1) % 10 * 190, 300 + (i - 1) / 10 * 75, 180, 70);
    return xml;
}

std::string Geometry(int x) {
    return R"({"type":"geometry","id":0,"left":)" + std::to_string(x) +
           R"(,"top":0,"width":200,"height":150})";
}

constexpr unsigned long kRed = 0xff0000;
constexpr unsigned long kBlack = 0x000000;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
    }
    return true;
}

struct Figures {
    double latencyP50 = 0, latencyP99 = 0, updatesPerSecond = 0, latencyCpu = 0;
    double commandsPerSecond = 0, framesPerSecond = 0, floodCpu = 0;
    double idleCpu = -1;
};

Figures Measure(const std::string& program, const test::VirtualDisplay& display, int panes, bool idle) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "layout.xml", Layout(panes));
    std::filesystem::create_directories(dir / "vivozezaz");
    test::WriteFileBytes(dir / "vivozezaz" / "qda_config.ini",
                         "[recent]\nFILE=" + (dir / "layout.xml").string() + "\n");
    const unsigned short port = static_cast<unsigned short>(20000 + (::getpid() % 5000) + panes);
    test::RunningProgram editor({program, "-r", "-p", std::to_string(port)},
                                {{"LOCALAPPDATA", dir.path().string()},
                                 {"DISPLAY", display.display()},
                                 {"SDL_VIDEODRIVER", "x11"},
                                 {"VIVOZEZAZ_PSK", kPsk}},
                                dir / "qdaconfig.log");
    ScreenProbe probe(display.display());
    const auto shown = [&] {
        const unsigned long p = probe.Pixel(kProbeX, kProbeY);
        return p != kRed && p != kBlack;
    };
    if (!editor.WaitForOutput("Remote server listening") || !WaitFor(shown, std::chrono::seconds(20))) {
        throw std::runtime_error("the editor did not show its panes:\n" + editor.Output());
    }
    test::WsTestClient client(port);
    client.Authenticate(kPsk);

    Figures figures;
    // One command at a time, each awaited on the screen.
    std::vector<double> latencies;
    double cpu = CpuSeconds(editor.pid());
    const auto begin = Clock::now();
    for (int i = 1; i <= kLatencySamples; ++i) {
        const bool away = i % 2 == 1;
        const auto sent = Clock::now();
        client.SendEncrypted(Geometry(away ? 1000 : 0));
        if (!WaitFor([&] { return shown() != away; }, std::chrono::seconds(10))) {
            throw std::runtime_error("a geometry change never reached the screen");
        }
        latencies.push_back(Millis(Clock::now() - sent));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    figures.latencyP50 = Percentile(latencies, 0.5);
    figures.latencyP99 = Percentile(latencies, 0.99);
    figures.updatesPerSecond = kLatencySamples / elapsed;
    figures.latencyCpu = 100.0 * (CpuSeconds(editor.pid()) - cpu) / elapsed;

    // As fast as the server takes them, while the screen is watched.
    std::atomic<bool> flooding{true};
    std::atomic<int> frames{0};
    std::thread watcher([&] {
        ScreenProbe watch(display.display());
        unsigned long last = watch.Pixel(kProbeX, kProbeY);
        while (flooding) {
            const unsigned long now = watch.Pixel(kProbeX, kProbeY);
            if (now != last) ++frames;
            last = now;
        }
    });
    cpu = CpuSeconds(editor.pid());
    const auto floodBegin = Clock::now();
    int commands = 0;
    while (Clock::now() - floodBegin < kFloodTime) {
        client.SendEncrypted(Geometry(++commands % 2 == 1 ? 1000 : 0));
        // The state broadcasts that answer the commands are read away so none pile up.
        while (client.Read(std::chrono::milliseconds(0))) {
        }
    }
    const double floodElapsed = std::chrono::duration<double>(Clock::now() - floodBegin).count();
    flooding = false;
    watcher.join();
    figures.commandsPerSecond = commands / floodElapsed;
    figures.framesPerSecond = frames / floodElapsed;
    figures.floodCpu = 100.0 * (CpuSeconds(editor.pid()) - cpu) / floodElapsed;

    if (idle) {
        // The program is idle once it has answered the whole flood: no state message for two seconds.
        while (client.Read(std::chrono::seconds(2))) {
        }
        cpu = CpuSeconds(editor.pid());
        std::this_thread::sleep_for(kIdleTime);
        figures.idleCpu =
            100.0 * (CpuSeconds(editor.pid()) - cpu) / std::chrono::duration<double>(kIdleTime).count();
    }
    editor.Signal(SIGTERM);
    editor.WaitForExit();
    return figures;
}

}  // namespace
}  // namespace vivozezaz

namespace {

int Run(const std::string& program) {
    try {
        vivozezaz::test::VirtualDisplay display;
        std::printf("qdaconfig on a 1920x1080 virtual display, software OpenGL\n\n");
        std::printf("%6s  %13s  %13s  %10s  %8s  %12s  %12s  %8s  %10s\n", "panes", "update p50 ms",
                    "update p99 ms", "updates/s", "CPU %", "flood cmd/s", "flood fps>=", "CPU %",
                    "idle CPU %");
        for (const int panes : {2, 20, 100}) {
            const auto f = vivozezaz::Measure(program, display, panes, true);
            std::printf("%6d  %13.2f  %13.2f  %10.1f  %8.1f  %12.1f  %12.1f  %8.1f  %10.2f\n", panes,
                        f.latencyP50, f.latencyP99, f.updatesPerSecond, f.latencyCpu, f.commandsPerSecond,
                        f.framesPerSecond, f.floodCpu, f.idleCpu);
            std::fflush(stdout);
        }
        std::printf("\nCPU %% is of one core, for the whole program (server threads included).\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_time: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc > 1 ? argv[1] : VIVOZEZAZ_QDACONFIG); }
