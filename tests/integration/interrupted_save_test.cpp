// A process that is killed while it saves the layout, again and again at random moments, must leave the
// layout file whole: byte for byte the layout it replaced or the one it was writing, never a part.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "config/qda_config.h"
#include "config/screen_type.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A layout of `windows` windows, in the file's bytes.
std::string LayoutBytes(int windows, int port) {
    VIVOzezaz layout;
    layout.setUdpPort(port);
    for (int i = 0; i < windows; ++i) {
        layout.addWindowSpec(WindowSpec(ScreenType::ForIndex(i % 4), i, 2 * i, 300 + i, 200 + i, i % 5,
                                        std::nullopt, i % 2 == 0));
    }
    return layout.ToXmlText();
}

TEST(InterruptedSave, AKilledSaverLeavesTheOldOrTheNewLayoutNeverAPartOfOne) {
    test::TempDir dir;
    // Different sizes, so that a file cut short or mixed from both can never equal either.
    const std::string first = LayoutBytes(1, 4000);
    const std::string second = LayoutBytes(400, 5000);
    test::WriteFileBytes(dir / "first.xml", first);
    test::WriteFileBytes(dir / "second.xml", second);
    const fs::path target = dir / "work" / "QDA_config.xml";
    fs::create_directory(target.parent_path());
    test::WriteFileBytes(target, first);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 5000);
    constexpr int kRounds = 60;
    int roundsKilledMidSave = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            test::RunningProgram saver(
                {std::string(VIVOZEZAZ_FIXTURE_DIR) + "/child_saves_in_a_loop", (dir / "first.xml").string(),
                 (dir / "second.xml").string(), target.string()},
                {}, dir / "saver.log");
            ASSERT_TRUE(saver.WaitForOutput("saving")) << saver.Output();
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
            saver.Signal(SIGKILL);
            ASSERT_EQ(saver.WaitForExit(), 128 + SIGKILL);
        }
        const std::string bytes = test::ReadFileBytes(target);
        ASSERT_TRUE(bytes == first || bytes == second)
            << bytes.size() << " bytes, neither layout (" << first.size() << " or " << second.size() << ")";

        // A temporary file left beside the target shows that the kill came between its creation and the
        // rename, in the middle of a save. Remove it so the next round starts clean.
        for (const auto& entry : fs::directory_iterator(target.parent_path())) {
            if (entry.path() == target) continue;
            ++roundsKilledMidSave;
            fs::remove(entry.path());
        }
    }
    // The random moments must have hit saves in progress, or the test proved nothing.
    EXPECT_GT(roundsKilledMidSave, kRounds / 10);
}

}  // namespace
}  // namespace vivozezaz
