// Latency and throughput of the remote-control service over loopback, with 1, 4 and 10 authenticated
// sessions connected:
//   - ping round trip (encrypted ping to encrypted pong) from one session, p50 and p99;
//   - "hello" round trip (one command answered by the state and the types message), p50 and p99;
//   - commands per second, every session pipelining encrypted pings at once;
//   - state broadcasts: from NotifyStateChange until every session has received the new state
//     message, p50 and p99 (only with the in-process server, where the benchmark can cause a change).
//
// Usage: remote_latency                   starts a server in this process
//        remote_latency PORT [PSK]        measures a running program (PSK defaults to $VIVOZEZAZ_PSK)
//
// The in-process server holds a layout of eight windows, so the state message has a realistic size.

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/qda_config_state.h"
#include "config/screen_type.h"
#include "remote/remote_web_server.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using Clock = std::chrono::steady_clock;
using test::WsTestClient;

constexpr int kPingRoundTrips = 2000;
constexpr int kPipelinedPings = 2000;  // per session
constexpr int kPipelineWindow = 50;    // pings in flight per session
constexpr int kBroadcasts = 300;
constexpr int kHellos = 100;
constexpr char kInProcessPsk[] = "benchmark-key";
constexpr char kPing[] = R"({"type":"ping"})";
constexpr char kPong[] = R"({"type":"pong"})";
constexpr char kHello[] = R"({"type":"hello"})";

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The value below which `fraction` of the samples lie (nearest rank).
double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(rank, samples.size() - 1)];
}

void ExpectPong(WsTestClient& client) {
    if (client.ReadEncrypted() != kPong) throw std::runtime_error("expected a pong");
}

// A server in this process, as the program runs it, on a port the system chooses.
class InProcessServer {
public:
    InProcessServer() {
        WebSocketSecurity::Initialize(kInProcessPsk);
        SetLayout();
        handler_ = std::make_shared<WebSocketApiHandler>(0);
        server_ =
            std::make_shared<RemoteWebServer>(ioc_, boost::asio::ip::make_address("127.0.0.1"), 0, handler_);
        thread_ = std::thread([server = server_] { server->Run(); });
    }
    ~InProcessServer() {
        server_->Stop();
        thread_.join();
    }
    unsigned short port() const { return server_->port(); }

private:
    static void SetLayout() {
        VIVOzezazState& state = VIVOzezazState::GetInstance();
        std::unique_lock lock(state.mutex());
        VIVOzezaz layout;
        layout.setUdpPort(49003);
        for (int i = 0; i < 8; ++i) {
            layout.addWindowSpec(WindowSpec(
                ScreenType::ForIndex(i), 100 * i, 50 * i, 640, 480, 2,
                i == ScreenType::kSdIndex ? std::optional<ScreenType::SdPage>(ScreenType::SdPage::ENGINE)
                                          : std::nullopt,
                false));
        }
        state.config() = layout;
        state.setConfigPath("/home/pilot/layouts/cockpit.xml");
    }

    boost::asio::io_context ioc_;
    std::shared_ptr<WebSocketApiHandler> handler_;
    std::shared_ptr<RemoteWebServer> server_;
    std::thread thread_;
};

struct Row {
    int sessions = 0;
    double pingP50 = 0, pingP99 = 0;
    double helloP50 = 0, helloP99 = 0;
    double commandsPerSecond = 0;
    std::optional<double> broadcastP50, broadcastP99;
    std::size_t stateBytes = 0;
};

// Sessions stay open from one measurement to the next and are only added: a program in interactive
// mode quits as soon as its last session closes.
Row Measure(unsigned short port, const std::string& psk, std::vector<std::unique_ptr<WsTestClient>>& clients,
            int sessions, bool canBroadcast) {
    Row row;
    row.sessions = sessions;
    while (static_cast<int>(clients.size()) < sessions) {
        clients.push_back(std::make_unique<WsTestClient>(port));
        row.stateBytes = clients.back()->Authenticate(psk).state.size();
    }
    WsTestClient& first = *clients.front();

    // Round trips, one at a time, from one session while the others stay connected.
    for (int i = 0; i < 100; ++i) first.PingPong();  // warm-up
    std::vector<double> roundTrips;
    roundTrips.reserve(kPingRoundTrips);
    for (int i = 0; i < kPingRoundTrips; ++i) {
        const auto start = Clock::now();
        first.SendEncrypted(kPing);
        ExpectPong(first);
        roundTrips.push_back(Micros(Clock::now() - start));
    }
    row.pingP50 = Percentile(roundTrips, 0.50);
    row.pingP99 = Percentile(roundTrips, 0.99);

    // "hello": one command answered by two messages written back to back (state, then types).
    std::vector<double> hellos;
    hellos.reserve(kHellos);
    for (int i = 0; i < kHellos; ++i) {
        const auto start = Clock::now();
        first.SendEncrypted(kHello);
        first.ReadEncrypted();
        first.ReadEncrypted();
        hellos.push_back(Micros(Clock::now() - start));
    }
    row.helloP50 = Percentile(hellos, 0.50);
    row.helloP99 = Percentile(hellos, 0.99);

    // Throughput: every session keeps a window of pings in flight.
    {
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (auto& client : clients) {
            workers.emplace_back([&client] {
                for (int sent = 0; sent < kPipelinedPings; sent += kPipelineWindow) {
                    for (int i = 0; i < kPipelineWindow; ++i) client->SendEncrypted(kPing);
                    for (int i = 0; i < kPipelineWindow; ++i) ExpectPong(*client);
                }
            });
        }
        for (auto& worker : workers) worker.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        row.commandsPerSecond = static_cast<double>(kPipelinedPings) * sessions / seconds;
    }

    // Broadcasts: the change is announced on this thread, as an edit on the desktop panes would be;
    // the time runs until the last session has the message.
    if (canBroadcast) {
        std::vector<double> spreads;
        spreads.reserve(kBroadcasts);
        for (int i = 0; i < kBroadcasts; ++i) {
            const auto start = Clock::now();
            VIVOzezazState::GetInstance().NotifyStateChange(VIVOzezazState::StateChangeOrigin::REMOTE);
            Clock::time_point last = start;
            for (auto& client : clients) {
                std::optional<WsTestClient::Message> message = client->ReadMessage();
                if (!message) throw std::runtime_error("a session missed a broadcast");
                last = std::max(last, message->arrived);
                if (i == 0 && client->OpenEncrypted(message->text).rfind(R"({"type":"state")", 0) != 0) {
                    throw std::runtime_error("the broadcast is not a state message");
                }
            }
            spreads.push_back(Micros(last - start));
        }
        row.broadcastP50 = Percentile(spreads, 0.50);
        row.broadcastP99 = Percentile(spreads, 0.99);
    }

    return row;
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("%8s  %13s  %13s  %14s  %14s  %12s  %18s  %18s\n", "sessions", "ping p50 (us)",
                "ping p99 (us)", "hello p50 (us)", "hello p99 (us)", "commands/s", "broadcast p50 (us)",
                "broadcast p99 (us)");
    for (const Row& row : rows) {
        const auto optional = [](const std::optional<double>& value) {
            char text[32];
            if (value) {
                std::snprintf(text, sizeof text, "%.1f", *value);
            } else {
                std::snprintf(text, sizeof text, "-");
            }
            return std::string(text);
        };
        std::printf("%8d  %13.1f  %13.1f  %14.1f  %14.1f  %12.0f  %18s  %18s\n", row.sessions, row.pingP50,
                    row.pingP99, row.helloP50, row.helloP99, row.commandsPerSecond,
                    optional(row.broadcastP50).c_str(), optional(row.broadcastP99).c_str());
    }
    if (!rows.empty()) std::printf("state message: %zu bytes\n", rows.back().stateBytes);
}

int Run(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // one info line per session would drown the table
    std::unique_ptr<InProcessServer> inProcess;
    unsigned short port = 0;
    std::string psk;
    if (argc >= 2) {
        port = static_cast<unsigned short>(std::stoul(argv[1]));
        const char* fromEnvironment = std::getenv("VIVOZEZAZ_PSK");
        psk = argc >= 3 ? argv[2] : fromEnvironment != nullptr ? fromEnvironment : "";
        std::printf("program on port %u (broadcasts need the in-process server)\n", port);
    } else {
        inProcess = std::make_unique<InProcessServer>();
        port = inProcess->port();
        psk = kInProcessPsk;
        std::printf("in-process server on port %u\n", port);
    }
    std::printf("%d sequential pings; %d pipelined pings per session, %d in flight; %d broadcasts\n\n",
                kPingRoundTrips, kPipelinedPings, kPipelineWindow, kBroadcasts);

    std::vector<Row> rows;
    std::vector<std::unique_ptr<WsTestClient>> clients;
    for (int sessions : {1, 4, 10})
        rows.push_back(Measure(port, psk, clients, sessions, inProcess != nullptr));
    PrintTable(rows);
    for (auto& client : clients) client->Close();
    return 0;
}

}  // namespace
}  // namespace vivozezaz

int main(int argc, char** argv) {
    try {
        return vivozezaz::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "remote_latency: %s\n", e.what());
        return 1;
    }
}
