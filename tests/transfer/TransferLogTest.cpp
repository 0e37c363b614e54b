#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "SysFile.h"
#include "TestFiles.h"
#include "TestSystem.h"
#include "TransferLog.h"

namespace {

using testsupport::ModeOf;
const auto& Read = testsupport::ReadBytes;

class TransferLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log.Now = [] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(1796691723045));
        };
    }
    std::string File(const char* name) const { return tempDir.File(name); }

    // Time stamps in a fixed zone: 2026-12-08 01:02:03.045 UTC is 10:02:03.045 in Tokyo.
    testsupport::FixedTimeZone tokyo{9 * 60};
    static constexpr char kNoZone[] = "the local time zone cannot be chosen here";
    testsupport::TempDir tempDir;
    TransferLog log{"/nonexistent/zavoconv.log"};
};

TEST_F(TransferLogTest, OneLineOfTimeMethodAddressStatusOutcome) {
    if (!tokyo.Ok()) GTEST_SKIP() << kNoZone;
    const struct {
        const char* name;
        const char* method;
        std::string address;
        int status;
        std::string outcome;
        std::string expected;  // after the time stamp and its blank
    } cases[] = {
        {"Success", "GET", "http://rd-x4/program/b_prgrm.htm", 200, "ok",
         "GET http://rd-x4/program/b_prgrm.htm 200 ok\n"},
        {"NoAnswer", "POST", "http://192.168.1.2/reserve/b_rsv.cgi", 0, "refused",
         "POST http://192.168.1.2/reserve/b_rsv.cgi - refused\n"},
        {"UserAndPasswordInTheAddressDropped", "GET", "http://user:secret@rd-x4:8080/a@b", 401,
         "failed", "GET http://rd-x4:8080/a@b 401 failed\n"},
        {"ControlBytesEscaped", "GET", "http://rd-x4\r\nX: 1/", 0, "msg\n\rhttp://rd-x4/",
         "GET http://rd-x4\\x0d\\x0aX: 1/ - msg\\x0a\\x0dhttp://rd-x4/\n"},
        // 予約 keeps its 0x5C second byte: Shift-JIS passes as it is.
        {"ShiftJisKept", "RESTORE", "rd-x4", 0, "\x97\x5c\x96\xf1",
         "RESTORE rd-x4 - \x97\x5c\x96\xf1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log.FormatLine(c.method, c.address, c.status, c.outcome),
                  "2026-12-08T10:02:03.045+0900 " + c.expected)
            << c.name;
}

TEST_F(TransferLogTest, AppendsOwnerOnlyAndNarrowsAWiderFile) {
    if (!tokyo.Ok()) GTEST_SKIP() << kNoZone;
    TransferLog file(File("zavoconv.log"));
    file.Now = log.Now;
    ASSERT_TRUE(file.Append("GET", "http://rd-x4/", 200, "ok")) << file.LastError;
    ASSERT_TRUE(file.Append("GET", "http://rd-x4/x", 404, "failed"));
    EXPECT_EQ(Read(file.Path()),
              "2026-12-08T10:02:03.045+0900 GET http://rd-x4/ 200 ok\n"
              "2026-12-08T10:02:03.045+0900 GET http://rd-x4/x 404 failed\n");
    if (!Sys::kHasFileModes) return;
    EXPECT_EQ(ModeOf(file.Path()), 0600u);
    ASSERT_TRUE(testsupport::SetMode(file.Path(), 0644));
    ASSERT_TRUE(file.Append("GET", "http://rd-x4/", 200, "ok"));
    EXPECT_EQ(ModeOf(file.Path()), 0600u);
}

TEST_F(TransferLogTest, RotatesKeepingOneOlderGeneration) {
    const std::string line = log.FormatLine("GET", "http://rd-x4/", 200, "ok");
    TransferLog file(File("zavoconv.log"), 2 * line.size() + 1);
    file.Now = log.Now;
    auto append = [&](const char* outcome) {
        ASSERT_TRUE(file.Append("GET", "http://rd-x4/", 200, outcome));
    };
    auto lineOf = [&](const char* outcome) {
        return std::string(line).replace(line.size() - 3, 2, outcome);
    };
    append("o1");
    append("o2");
    EXPECT_FALSE(std::filesystem::exists(File("zavoconv.log.1")));
    append("o3");  // would pass the limit: the first two become the older generation
    EXPECT_EQ(Read(File("zavoconv.log.1")), lineOf("o1") + lineOf("o2"));
    EXPECT_EQ(Read(File("zavoconv.log")), lineOf("o3"));
    append("o4");
    append("o5");  // the generation before is dropped
    EXPECT_EQ(Read(File("zavoconv.log.1")), lineOf("o3") + lineOf("o4"));
    EXPECT_EQ(Read(File("zavoconv.log")), lineOf("o5"));
    EXPECT_FILE_MODE(File("zavoconv.log"), 0600u);
}

TEST_F(TransferLogTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
    std::vector<const char*> names = {"folder"};
    std::filesystem::create_directory(File("folder"));
    if (testsupport::MakeFifo(File("fifo"))) names.push_back("fifo");
    if (testsupport::MakeSymlink(File("target"), File("link"))) names.push_back("link");
    for (const char* name : names) {
        TransferLog file(File(name));
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.Append("GET", "http://rd-x4/", 200, "ok")) << name;
        EXPECT_FALSE(file.LastError.empty()) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(File("target")));
    EXPECT_FALSE(log.Append("GET", "http://rd-x4/", 200, "ok"));  // no such folder
    EXPECT_NE(log.LastError.find("open"), std::string::npos);
    if (names.size() < 3) GTEST_SKIP() << "Windows has no FIFOs, and a test plants no links there";
}

}  // namespace
