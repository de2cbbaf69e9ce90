/*
 * Tests the handler's Base64 helpers and its configuration-file export and import events. The
 * Base64 tests fix the standard alphabet with padding, a round trip over every byte value and
 * length remainder, blanks skipped on decoding, and a refusal text naming the offending byte in
 * decimal and hex. Export has the core write a temporary /tmp/rvq_export_ file and replies with
 * its bytes in Base64. Import decodes the text into a /tmp/rvq_import_ file handed to the core
 * between the pre-operational switch and the store and reset. Every path, successful or not, must
 * leave no temporary file behind.
 */
#include "devices/DevicesHandler.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "devices/DevicesFixture.hpp"
#include "devices/SentText.hpp"
#include "support/ThrowMessage.hpp"

namespace qor::config_server {
namespace {

using test::Parameters;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Each char becomes one byte; chars above 0x7F wrap to their unsigned value.
Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string encoded(const std::string& text) {
    return DevicesHandler::encodeBufferToBase64(bytesOf(text));
}

TEST(Base64Test, EncodesAsTheStandardWithPadCharacters) {
    // Rows cover each length modulo 3: one byte leaves two pads, two bytes one pad, three none;
    // the NUL row needs the length form to keep its three bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},  // the last two characters of the alphabet, not the URL-safe ones
        {std::string("\0\0\0", 3), "AAAA"},
    };
    // Each pair is checked both ways, so decoding must return exactly the original bytes.
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(encoded(bytes), text);
        EXPECT_EQ(DevicesHandler::decodeBufferFromBase64(text), bytesOf(bytes)) << text;
    }
}

TEST(Base64Test, EveryByteComesBackWithOrWithoutItsPadCharacters) {
    Bytes bytes;
    // Bytes grow by one per round, counting down from 255, so by length 256 every byte value has
    // appeared and each remainder occurs many times.
    for (int length = 0; length <= 258; ++length) {
        const std::string text = DevicesHandler::encodeBufferToBase64(bytes);
        // Encoded text is always padded to whole groups of four.
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(DevicesHandler::decodeBufferFromBase64(text), bytes) << length;
        // find gives npos when there is no pad and substr then keeps the whole text, so every text
        // is also decoded with its pads cut off.
        EXPECT_EQ(DevicesHandler::decodeBufferFromBase64(text.substr(0, text.find('='))), bytes) << length;
        bytes.push_back(static_cast<std::uint8_t>(255 - length % 256));
    }
}

TEST(Base64Test, DecodingSkipsBlanksBeforeAndAfterThePads) {
    // Space, tab, CR and LF are skipped anywhere, even between the two pads.
    const std::pair<std::string, std::string> cases[] = {
        {" Zm9v\tYm\r\nFy ", "foobar"},
        {"Zg==\r\n \t", "f"},
        {"Zg\n=\t= ", "f"},
        {"Zg=", "f"},  // one pad of the two is as good as none
        {"Zm8=\n", "fo"},
        {" \r\n", ""},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(DevicesHandler::decodeBufferFromBase64(text), bytesOf(bytes)) << text;
    }
}

TEST(Base64Test, PadsOnlyCloseTheTextAndALoneLastCharacterIsRefused) {
    // The number shown is the code of the first refused character in decimal and hex, e.g. 61
    // (0x3d) for '='; decoding stops there, so text after it is not read.
    const std::pair<std::string, std::string> cases[] = {
        // two padded texts joined, garbage after the pads
        {"Zm8=Zm9v", "90 (0x5a)"},
        {"Zg==Zg==", "90 (0x5a)"},
        {"Zg==*not looked at", "42 (0x2a)"},
        {"Zg== \nx", "120 (0x78)"},
        // a third pad, a pad that pads nothing
        {"Zg===", "61 (0x3d)"},
        {"Zm8==", "61 (0x3d)"},
        {"QUJD=", "61 (0x3d)"},
        {"=", "61 (0x3d)"},
        {"=Zm9v", "61 (0x3d)"},
        // a lone last character, with or without pads after it
        {"Zm9vY", "89 (0x59)"},
        {"Zm9v Y\n", "89 (0x59)"},
        {"Zm9vY==", "89 (0x59)"},
        {"Q", "81 (0x51)"},
    };
    // A single leftover character cannot make a whole byte, so it is refused even with blanks or
    // pads after it.
    for (const auto& [text, shown] : cases) {
        EXPECT_THROW_MSG(DevicesHandler::decodeBufferFromBase64(text), std::runtime_error,
                         "Invalid Base64 character: " + shown);
    }
}

TEST(Base64Test, RefusesEveryCharacterOutsideTheAlphabet) {
    // Vertical tab and form feed are not skipped blanks, the URL-safe '-' and '_' are refused, a
    // high byte is shown unsigned as 195, and an embedded NUL is refused rather than ending the
    // text.
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9v*", "42 (0x2a)"},        {"Zm\x0Bv", "11 (0x0b)"},  // vertical tab
        {"Zm\x0Cv", "12 (0x0c)"},                                 // form feed
        {"Zm9-", "45 (0x2d)"},         {"Zm9_", "95 (0x5f)"},
        {"Zm\xC3\xA9v", "195 (0xc3)"}, {std::string("Zm\0v", 4), "0 (0x00)"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_THROW_MSG(DevicesHandler::decodeBufferFromBase64(text), std::runtime_error,
                         "Invalid Base64 character: " + shown);
    }
}

// Limits a resource of this process while it lives.
class ResourceLimit {
public:
    // The previous limits are saved first; only the soft limit is lowered and the hard limit kept,
    // so the destructor can raise it back without privilege.
    ResourceLimit(int resource, rlim_t limit) : m_resource(resource) {
        getrlimit(m_resource, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = limit;
        setrlimit(m_resource, &lowered);
    }
    // Restores the saved limits when the scope ends.
    ~ResourceLimit() { setrlimit(m_resource, &m_previous); }

private:
    int m_resource;
    rlimit m_previous{};
};

bool isTemporaryPath(const std::string& path, const std::string& prefix) {
    // regex_match needs the whole path: the prefix, then exactly six letters or digits in place of
    // a XXXXXX template. The prefix goes in unescaped, which the prefixes used here allow.
    return std::regex_match(path, std::regex(prefix + "[A-Za-z0-9]{6}"));
}

class ConfigurationFileTest : public test::DevicesFixture {
protected:
    // The core call with the path of the temporary file replaced by the template it was made from.
    std::string callWithTemplate(const std::string& call, const std::string& prefix) {
        // The six generated characters are put back as XXXXXX so the whole call can be compared to
        // a fixed text.
        return std::regex_replace(call, std::regex(prefix + "[A-Za-z0-9]{6}"), prefix + "XXXXXX");
    }

    bool temporaryFileIsGone() const {
        // An empty dcfPath means the core was never handed a file, which must not pass as a
        // removed one.
        return !service.dcfPath.empty() && !std::filesystem::exists(service.dcfPath);
    }
};

// The core gets these in the other order: path, output name, caller name.
const Parameters EXPORT_PARAMETERS = {{"caller_name", "configurator"}, {"output_file_name", "line_7.dcf"}};

TEST_F(ConfigurationFileTest, ExportReturnsTheFileTheCoreWroteAsBase64) {
    const std::string dcf = "[DeviceComissioning]\nNodeId=5\n\n[1017]\nParameterValue=250\n";
    // The fake writes these bytes to the path it is given; the reply message must hold them in
    // Base64.
    service.exportedDCF = bytesOf(dcf);
    const auto headerId = test::nextHeaderId();
    handle(event("devices.exportConfiguration", EXPORT_PARAMETERS));

    ASSERT_EQ(service.calls().size(), 1u);
    EXPECT_EQ(callWithTemplate(service.calls()[0], "/tmp/rvq_export_"),
              R"(exportDCF("/tmp/rvq_export_XXXXXX", "line_7.dcf", "configurator"))");
    EXPECT_TRUE(isTemporaryPath(service.dcfPath, "/tmp/rvq_export_"));
    // The handler removes the temporary file after reading it.
    EXPECT_TRUE(temporaryFileIsGone());
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(headerId, "devices.exportConfiguration", encoded(dcf)));
}

TEST_F(ConfigurationFileTest, AnEmptyExportedFileIsAnEmptyMessage) {
    // Nothing is set for exportedDCF, so the core writes an empty file and the reply is a success
    // with an empty message.
    handle(event("devices.exportConfiguration", EXPORT_PARAMETERS));
    EXPECT_EQ(onlySent()["message"], "");
    EXPECT_EQ(onlySent()["error"], 0);
    EXPECT_TRUE(temporaryFileIsGone());
}

TEST_F(ConfigurationFileTest, ExportRefusesAnyOtherListBeforeCallingTheCore) {
    // Unlike import, export checks its list before any core call, so one fixture core serves every
    // row: none, empty, swapped and one short.
    const std::optional<Parameters> lists[] = {
        std::nullopt,
        Parameters{},
        Parameters{{"output_file_name", "line_7.dcf"}, {"caller_name", "configurator"}},
        Parameters{{"caller_name", "configurator"}},
    };
    for (const auto& list : lists) {
        EXPECT_EQ(failureOf(event("devices.exportConfiguration", list)), "Invalid event parameters");
    }
    EXPECT_TRUE(service.calls().empty());
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(ConfigurationFileTest, AFailedExportLeavesNoTemporaryFile) {
    service.failOn("exportDCF", 5);
    EXPECT_EQ(failureOf(event("devices.exportConfiguration", EXPORT_PARAMETERS)),
              "Communication error: Internal error : 5");
    EXPECT_TRUE(isTemporaryPath(service.dcfPath, "/tmp/rvq_export_"));
    EXPECT_TRUE(temporaryFileIsGone());
    EXPECT_TRUE(socket.sent.empty());
}

// A core whose configuration file is gone once it has written it.
class VanishingExportService : public test::FakeService {
public:
    int exportDCF(const std::string& path, const std::string& outputFileName,
                  const std::string& callerName) override {
        const int status = FakeService::exportDCF(path, outputFileName, callerName);
        // Removing the file after a successful write leaves the handler nothing to open.
        std::filesystem::remove(path);
        return status;
    }
};

TEST_F(ConfigurationFileTest, AnExportedFileThatCannotBeOpenedIsAParsingError) {
    VanishingExportService vanishing;
    DevicesHandler vanishingHandler(vanishing, driveMutex);
    // Failing to open the file is a parsing error and nothing is sent.
    EXPECT_THROW_MSG(
        vanishingHandler.process(socket, event("devices.exportConfiguration", EXPORT_PARAMETERS)),
        std::runtime_error, "Parsing error: Failed to open temp DCF file");
    EXPECT_TRUE(socket.sent.empty());
}

const std::string IMPORTED_DCF = "[DeviceComissioning]\nNodeId=5\n\n[1017]\nParameterValue=250\n";

TEST_F(ConfigurationFileTest, ImportHandsTheDecodedFileToTheCoreThenStoresAndResets) {
    const auto headerId = test::nextHeaderId();
    handle(event("devices.importConfiguration", Parameters{{"dcf_file", encoded(IMPORTED_DCF)}}));

    ASSERT_EQ(service.calls().size(), 5u);
    // The pre-operational switch comes before the file is handed over.
    EXPECT_EQ(service.calls()[0], "sendNMTCommand(128)");
    EXPECT_EQ(callWithTemplate(service.calls()[1], "/tmp/rvq_import_"),
              R"(importDCF("/tmp/rvq_import_XXXXXX"))");
    EXPECT_EQ((Strings(service.calls().begin() + 2, service.calls().end())),
              (Strings{"storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"}));
    // importedDCF is what the fake read from the file, so it must match the decoded bytes.
    EXPECT_EQ(service.importedDCF, bytesOf(IMPORTED_DCF));
    EXPECT_TRUE(isTemporaryPath(service.dcfPath, "/tmp/rvq_import_"));
    EXPECT_TRUE(temporaryFileIsGone());
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(headerId, "devices.importConfiguration"));
}

TEST_F(ConfigurationFileTest, AnEmptyTextImportsAnEmptyFile) {
    // Preset to a non-empty value so an empty result shows the core really read an empty file.
    service.importedDCF = {1};
    handle(event("devices.importConfiguration", Parameters{{"dcf_file", ""}}));
    EXPECT_TRUE(service.importedDCF.empty());
    EXPECT_EQ(service.calls().size(), 5u);
    EXPECT_TRUE(temporaryFileIsGone());
}

TEST_F(ConfigurationFileTest, ImportRefusesAnyOtherListAfterThePreOperationalSwitch) {
    // Import sends the switch before checking, so each row needs its own core to start with an
    // empty call list; a repeated dcf_file is refused too.
    const std::optional<Parameters> lists[] = {
        std::nullopt,
        Parameters{},
        Parameters{{"dcf", encoded(IMPORTED_DCF)}},
        Parameters{{"dcf_file", encoded(IMPORTED_DCF)}, {"dcf_file", encoded(IMPORTED_DCF)}},
    };
    for (const auto& list : lists) {
        test::FakeService fresh;
        DevicesHandler freshHandler(fresh, driveMutex);
        EXPECT_THROW_MSG(freshHandler.process(socket, event("devices.importConfiguration", list)),
                         std::runtime_error, "Invalid event parameters");
        EXPECT_EQ(fresh.calls(), Strings{"sendNMTCommand(128)"});
    }
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(ConfigurationFileTest, ImportFailuresLeaveNoTemporaryFileAndNoStore) {
    struct Case {
        std::string dcfFile;
        std::string operation;
        int call;
        int status;
        std::string failure;
        std::size_t callsMade;  // the fixture's core notes the wait
    };
    // Decoding fails after the switch, so the first two rows made one call; text after pads is
    // refused at its first character. The fresh core does not note the 5000 wait, so a failed
    // second switch counts four calls: switch, import, store, switch.
    const Case cases[] = {
        {"Zm9v*", "", 0, 0, "Parsing error: Invalid Base64 character: 42 (0x2a)", 1},
        {"Zm8=" + encoded(IMPORTED_DCF), "", 0, 0, "Parsing error: Invalid Base64 character: 87 (0x57)", 1},
        {encoded(IMPORTED_DCF), "sendNMTCommand", 1, 2, "Internal error : 2", 1},
        {encoded(IMPORTED_DCF), "importDCF", 0, 3, "Communication error: Internal error : 3", 2},
        {encoded(IMPORTED_DCF), "storeParameters", 0, 9, "Internal error : 9", 3},
        {encoded(IMPORTED_DCF), "sendNMTCommand", 2, -2, "Internal error : -2", 4},
    };
    for (const auto& c : cases) {
        test::FakeService fresh;
        DevicesHandler freshHandler(fresh, driveMutex);
        if (!c.operation.empty()) {
            fresh.failOn(c.operation, c.status, c.call);
        }
        EXPECT_THROW_MSG(freshHandler.process(socket, event("devices.importConfiguration",
                                                            Parameters{{"dcf_file", c.dcfFile}})),
                         std::exception, c.failure);
        EXPECT_EQ(fresh.calls().size(), c.callsMade) << c.failure;
        // Whether the file was never made or was removed, none may remain at the noted path.
        EXPECT_FALSE(!fresh.dcfPath.empty() && std::filesystem::exists(fresh.dcfPath)) << c.failure;
    }
    EXPECT_TRUE(socket.sent.empty());
}

// The temporary files of the import that hold exactly this text.
std::vector<std::filesystem::path> importFilesHolding(const std::string& text) {
    std::vector<std::filesystem::path> found;
    // Scans /tmp for import file names and keeps those whose whole contents equal the text.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        if (isTemporaryPath(entry.path().string(), "/tmp/rvq_import_")) {
            std::ifstream file(entry.path(), std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(file), {}) == text) {
                found.push_back(entry.path());
            }
        }
    }
    return found;
}

TEST_F(ConfigurationFileTest, AShortWriteIsAParsingErrorAndRemovesTheFile) {
    // The ten bytes that fit are this process's own, so no other test's file can be taken for it.
    const std::string fitting = fmt::format(";{:09}", ::getpid());
    // Ignoring SIGXFSZ makes a write past the file size limit fail with an error instead of ending
    // the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    {
        // Only the first ten bytes fit; the rest of the decoded file cannot be written.
        const ResourceLimit tenBytes(RLIMIT_FSIZE, fitting.size());
        EXPECT_EQ(failureOf(event("devices.importConfiguration",
                                  Parameters{{"dcf_file", encoded(fitting + "\n" + IMPORTED_DCF)}})),
                  "Parsing error: Failed to write temp file");
    }
    // The earlier action is put back once the limit has been lifted at the end of the block.
    std::signal(SIGXFSZ, previous);
    // The write fails before the core is given the file, so the switch is the only call.
    EXPECT_EQ(service.calls(), Strings{"sendNMTCommand(128)"});
    // No file holding the ten written bytes remains, so the partly written file was removed.
    EXPECT_TRUE(importFilesHolding(fitting).empty());
    EXPECT_TRUE(socket.sent.empty());
}

}  // namespace
}  // namespace qor::config_server
