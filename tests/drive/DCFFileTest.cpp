/*
 * Tests exporting and importing DCF files through Controller. Every check compares snapshots of
 * the simulated drive's whole dictionary. One test exports from a configured drive and imports
 * into a fresh one, expecting every value to match. Another expects a bad file to return a status
 * and leave the dictionary unchanged. The last two check that a DCF's node id resolves $NODEID and
 * that export rejects names containing line breaks.
 */
#include "qor/gxlcore/DCFFile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {
namespace {

using Values = std::map<ObjectAddress, tools::EDSValue>;

// Copies the value of every dictionary entry of the simulated drive at node 5 into a map keyed by
// address. The map is ordered, so two snapshots compare with == and mismatches can be reported
// address by address.
Values valuesOf(test::DriveFixture& drive) {
    Values values;
    drive.canopen->accessDrive(5, [&](canopencore::SimulatedDrive& d) {
        for (const auto& [address, entry] : d.dictionary().entries()) {
            values[address] = entry.value;
        }
        return static_cast<int>(STATUS_OK);
    });
    return values;
}

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(DCFFileTest, AnExportedDCFReproducesEveryValueInAFreshDrive) {
    test::DriveFixture source;
    source.startReady();
    Controller& c = source.controller;
    ASSERT_EQ(c.setValueInt64(0x20310000, -42), STATUS_OK);
    ASSERT_EQ(c.setValueFloat(0x20330000, 0.1f), STATUS_OK);
    ASSERT_EQ(c.setValueDouble(0x20340000, 1.0 / 3.0), STATUS_OK);
    ASSERT_EQ(c.setValueString(0x20350000, " \"label\" "), STATUS_OK);
    ASSERT_EQ(c.setValueString(0x20360000, std::string("\x00\x10", 2)), STATUS_OK);
    ASSERT_EQ(c.setValueUInt64(0x20370000, 0xFFFFFFFFFFFFFFFFULL), STATUS_OK);
    // The SRDO settings are committed before the RPDO mapping is set, so both reach the exported
    // file.
    ASSERT_EQ(c.setSRDOCommunication(2, {true, 50, 40, 254, 0x105, 0x106}), STATUS_OK);
    ASSERT_EQ(c.commitConfiguration(), STATUS_OK);
    ASSERT_EQ(c.setRPDOMapping(3, {1, {0x60FF0020}}), STATUS_OK);
    const std::string path = source.directory + "/exported.dcf";
    ASSERT_EQ(c.exportDCF(path, "line_7.dcf", "configurator"), STATUS_OK);

    const std::string text = readAll(path);
    // The node name comes from the file name given to exportDCF without its extension:
    // "line_7.dcf" gives line_7.
    EXPECT_NE(text.find("[DeviceComissioning]\nNodeId=5\nNodeName=line_7\nBaudrate=1000\n"),
              std::string::npos);
    EXPECT_NE(text.find("ModifiedBy=configurator\n"), std::string::npos);
    // Exported defaults keep the EDS's $NODEID expression instead of a resolved number.
    EXPECT_NE(text.find("DefaultValue=$NODEID+0x80\n"), std::string::npos);  // the default stays the EDS's

    test::DriveFixture target;
    target.startReady();
    // The fresh drive must differ from the source before the import, so equal snapshots afterwards
    // show that the import made the change.
    ASSERT_NE(valuesOf(target), valuesOf(source));
    ASSERT_EQ(target.controller.importDCF(path), STATUS_OK);
    const Values expected = valuesOf(source);
    const Values imported = valuesOf(target);
    // Equal sizes together with at(), which throws for an address the import did not create, mean
    // both snapshots hold the same addresses.
    ASSERT_EQ(imported.size(), expected.size());
    for (const auto& [address, value] : expected) {
        EXPECT_EQ(imported.at(address), value) << std::hex << address;
    }
}

TEST(DCFFileTest, ABadDCFChangesNothing) {
    // Most cases begin with a valid write to 2100sub1 before the failing entry, so an unchanged
    // snapshot shows that nothing was applied in part. The failing entries are an unknown index
    // 9000, a value of 50 above a HighLimit of 20, a changed read-only value, a wrong data type
    // and a value that does not parse. Empty text, text with no object sections, a file with only
    // defaults and plain text are all rejected as STATUS_FILE_ERROR.
    const std::pair<std::string, int> cases[] = {
        {"[2100]\nObjectType=0x9\n[2100sub1]\nParameterName=x\nDataType=0x0007\nAccessType="
         "rw\nParameterValue=1\n[9000]\n"
         "DataType=0x0007\nAccessType=rw\nParameterValue=1\n",
         STATUS_NO_SUCH_OBJECT},
        {"[2100]\nObjectType=0x9\n[2100sub1]\nDataType=0x0007\nAccessType=rw\nParameterValue=1\n"
         "[2030]\nDataType=0x0002\nAccessType=rw\nParameterValue=50\n",
         STATUS_OUT_OF_LIMITS},  // HighLimit 20
        {"[2100]\nObjectType=0x9\n[2100sub1]\nDataType=0x0007\nAccessType=rw\nParameterValue=1\n"
         "[1000]\nDataType=0x0007\nAccessType=ro\nParameterValue=0x1234\n",
         STATUS_ACCESS_DENIED},  // a changed read-only value
        {"[2100]\nObjectType=0x9\n[2100sub1]\nDataType=0x0006\nAccessType=rw\nParameterValue=1\n",
         STATUS_TYPE_MISMATCH},
        {"[2100]\nObjectType=0x9\n[2100sub1]\nDataType=0x0007\nAccessType=rw\nParameterValue=x\n",
         STATUS_FILE_ERROR},
        {"", STATUS_FILE_ERROR},
        {"[FileInfo]\nFileName=notes.txt\n", STATUS_FILE_ERROR},
        {"[2100]\nObjectType=0x9\n[2100sub1]\nDataType=0x0007\nAccessType=rw\nDefaultValue=1\n",
         STATUS_FILE_ERROR},  // an EDS: no value to apply
        {"not a configuration file\n", STATUS_FILE_ERROR},
    };
    test::DriveFixture drive;
    drive.startReady();
    const Values before = valuesOf(drive);
    for (const auto& [text, status] : cases) {
        // Every case overwrites the same bad.dcf before importing it.
        EXPECT_EQ(drive.controller.importDCF(drive.folder.write("bad.dcf", text)), status) << text;
        EXPECT_EQ(valuesOf(drive), before) << text;
    }
    EXPECT_EQ(drive.controller.importDCF(drive.directory + "/missing.dcf"), STATUS_FILE_ERROR);
}

TEST(DCFFileTest, ValuesOfReadOnlyObjectsThatMatchAreAcceptedAndNodeIdComesFromTheDCF) {
    test::DriveFixture drive;
    drive.startReady();
    // NodeID 0x10 is 16, so $NODEID+0x80 resolves to 0x90. The read-only 1000 entry is accepted
    // because its value matches the drive's.
    const std::string dcf =
        "[DeviceComissioning]\nNodeID=0x10\n"
        "[1000]\nDataType=0x0007\nAccessType=ro\nParameterValue=0x00020192\n"
        "[1014]\nDataType=0x0007\nAccessType=rw\nParameterValue=$NODEID+0x80\n";
    ASSERT_EQ(drive.controller.importDCF(drive.folder.write("node16.dcf", dcf)), STATUS_OK);
    std::uint32_t emcy = 0;
    ASSERT_EQ(drive.controller.getValueUInt32(0x10140000, emcy), STATUS_OK);
    EXPECT_EQ(emcy, 0x90u);
}

TEST(DCFFileTest, ExportRefusesNamesThatWouldAddLines) {
    test::DriveFixture drive;
    drive.startReady();
    const std::string path = drive.directory + "/out.dcf";
    // A line break in the modified-by name, or a carriage return in the file name, would add lines
    // to the file, so export refuses both. A path into a missing directory fails with
    // STATUS_FILE_ERROR instead.
    EXPECT_EQ(drive.controller.exportDCF(path, "a.dcf", "me\n[1000]"), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(drive.controller.exportDCF(path, "a\r.dcf", "me"), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(drive.controller.exportDCF(drive.directory + "/no/such/dir.dcf", "a.dcf", "me"),
              STATUS_FILE_ERROR);
}

}  // namespace
}  // namespace qor::gxlcore
