/*
 * Checks the EDS and DCF reader against public field files, the bundled drive file and small
 * inline texts. It covers loading sections into objects keyed by address, reading commissioning
 * data, decoding and re-encoding value texts per data type, and refusing malformed input. load
 * returns 1 on success and 5 on a malformed or unreadable file. decodeEDSValue reports success as
 * a bool and fills an EDSValue. The field-file tests skip when that folder is absent.
 */
#include "qor/tools/EDSParser.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "FieldFiles.hpp"

namespace qor::tools {
namespace {

using test::FIELD_FILES;
using EDSFieldFilesTest = test::FieldFilesTest;

// Loads a whole EDS text from memory. A failed load only adds a non-fatal failure that shows the
// text, and the model is still returned.
EDSParser parse(const std::string& text) {
    EDSParser model;
    std::istringstream stream(text);
    EXPECT_EQ(model.load(stream), 1) << text;
    return model;
}

TEST_F(EDSFieldFilesTest, ReadsTheSharedFieldFiles) {
    struct Case {
        const char* file;
        std::uint32_t address;
        const char* name;
        std::uint16_t dataType;
    };
    // Addresses hold the index in the upper 16 bits and the sub-index in the next byte, so
    // [3010Sub0] is 0x30100000 and sub 1 of 0x1018 is 0x10180100. The cases cover a plain sub
    // section, a Sub spelled in mixed case and a compact array named by its Name section.
    const Case cases[] = {
        {"python-canopen_sample.eds", 0x10180100, "Vendor-ID", 0x07},
        {"python-canopen_sample.eds", 0x30100000, "Temperature", 0x08},      // [3010Sub0]
        {"python-canopen_sample.eds", 0x30040200, "Sensor Status 2", 0x06},  // CompactSubObj with [3004Name]
        {"python-canopen_datatypes.eds", 0x20010000, "BOOLEAN", 0x01},
        {"lely-core_co-sdev.dcf", 0x201B0000, "UNSIGNED64", 0x1B},
        {"CANopenNode_DS301_profile.eds", 0x10100100, "Save all parameters", 0x07},
    };
    for (const auto& c : cases) {
        EDSParser model;
        ASSERT_EQ(model.load(FIELD_FILES + c.file), 1) << c.file;
        // The low byte is set to 0x20 for this lookup, while other tests look up with a zero low
        // byte, and both find their object.
        const EDSObject* object = model.getObjectByAddress(c.address | 0x20);
        ASSERT_NE(object, nullptr) << c.file << " " << std::hex << c.address;
        EXPECT_EQ(object->parameterName, c.name) << c.file;
        EXPECT_EQ(object->dataType, c.dataType) << c.file;
    }
}

TEST_F(EDSFieldFilesTest, ReadsTheCommissioningOfADCF) {
    EDSParser model;
    ASSERT_EQ(model.load(FIELD_FILES + "python-canopen_sample.eds"), 1);
    ASSERT_TRUE(model.getCommissioning());
    EXPECT_EQ(model.getCommissioning()->nodeId, 0x10);
    EXPECT_EQ(model.getCommissioning()->baudrate, 500u);
    EXPECT_EQ(model.getCommissioning()->nodeName, "Some name");

    // A text with nothing but a commissioning section loads with status 1, and its keys are read
    // though spelled NODEID and baudrate.
    const auto other = parse("[DeviceCommissioning]\nNODEID=7\nbaudrate=250\n");
    EXPECT_EQ(other.getCommissioning()->nodeId, 7);
    EXPECT_EQ(other.getCommissioning()->baudrate, 250u);
}

TEST_F(EDSFieldFilesTest, DecodesEveryValueOfTheLelyDCF) {
    EDSParser model;
    ASSERT_EQ(model.load(FIELD_FILES + "lely-core_co-sdev.dcf"), 1);
    struct Case {
        std::uint32_t address;
        EDSValue value;
    };
    // Each value is decoded with node id 0. The 32-bit float is compared as the double it widens
    // to, 3.14159274f, not the exact pi of the 64-bit case.
    const Case cases[] = {
        {0x20010000, std::uint64_t{1}},
        {0x20020000, std::int64_t{-0x7f}},
        {0x20040000, std::int64_t{-0x7fffffff}},
        {0x20080000, static_cast<double>(3.14159274f)},  // 0x40490FDB
        {0x20090000, std::string("Hello, World!")},
        {0x200A0000, std::string("\x01\x23\x45\x67\x89\xab\xcd\xef")},
        {0x20110000, 3.141592653589793},  // 0x400921FB54442D18
        {0x20150000, std::int64_t{-0x7fffffffffffffff}},
        {0x20180000, std::uint64_t{0x7fffffffff}},
        {0x201B0000, std::uint64_t{0x7fffffffffffffff}},
    };
    for (const auto& c : cases) {
        const EDSObject* object = model.getObjectByAddress(c.address);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->parameterValue);
        EDSValue value;
        ASSERT_TRUE(decodeEDSValue(object->dataType, *object->parameterValue, 0, value))
            << object->parameterName;
        EXPECT_EQ(value, c.value) << object->parameterName;
    }
}

TEST(EDSParserTest, DecodesTheFieldNotations) {
    struct Case {
        std::uint16_t dataType;
        const char* text;
        std::uint8_t nodeId;
        EDSValue value;
    };
    // $NODEID is replaced on either side of the sum and around spaces, so 5 and 0x180 give 0x185,
    // and 16 and 512 give 528. A leading 0 reads octal, so 012 is 10. Signed types take hex as a
    // bit pattern, so 0xFF for 0x02 is -1. 0x08 and 0x11 take a decimal, rounded to float for
    // 0x08, or the raw bits in hex. 0x0A reads hex pairs into bytes, quotes around text are
    // dropped, and an empty text is 0.
    const Case cases[] = {
        {0x07, "$NODEID+0x180", 5, std::uint64_t{0x185}},
        {0x07, "0x180+$NODEID", 5, std::uint64_t{0x185}},
        {0x07, "$NODEID + 0x600", 5, std::uint64_t{0x605}},
        {0x07, "$NodeID+512", 16, std::uint64_t{528}},
        {0x05, "012", 0, std::uint64_t{10}},
        {0x05, "0", 0, std::uint64_t{0}},
        {0x02, "-0x7f", 0, std::int64_t{-127}},
        {0x02, "0xFF", 0, std::int64_t{-1}},
        {0x04, "0x80000000", 0, std::int64_t{-2147483648LL}},
        {0x04, "-12", 0, std::int64_t{-12}},
        {0x08, "12.345", 0, static_cast<double>(12.345f)},
        {0x08, "0x3FC00000", 0, 1.5},
        {0x11, "0x3FF8000000000000", 0, 1.5},
        {0x0A, "0001FF", 0, std::string("\x00\x01\xff", 3)},
        {0x09, "\"quoted text\"", 0, std::string("quoted text")},
        {0x09, "raw text", 0, std::string("raw text")},
        {0x07, "", 0, std::uint64_t{0}},
    };
    for (const auto& c : cases) {
        EDSValue value;
        ASSERT_TRUE(decodeEDSValue(c.dataType, c.text, c.nodeId, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EDSValue again;
        // The encoded text is decoded again with node id 0, so encodeEDSValue has to write the
        // resolved number rather than a $NODEID sum for the round trip to match.
        ASSERT_TRUE(decodeEDSValue(c.dataType, encodeEDSValue(c.dataType, value), 0, again)) << c.text;
        EXPECT_EQ(again, value) << c.text;
    }
}

TEST(EDSParserTest, RefusesTextsThatAreNoValueOfTheType) {
    // 256 and -1 fall outside 0x05, and 128 and 0x1FF fall outside 0x02. 08 has a digit octal
    // lacks, 0x has no digits, BOOLEAN takes no 2 and 1.5x has trailing text. 0x1FFFFFFFF is wider
    // than the 32 bits of 0x08. ABC has an odd count of hex digits and 0G a non-hex one. The last
    // two exceed the ranges of 0x18 and 0x1B.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x05, "256"},
        {0x05, "-1"},
        {0x02, "128"},
        {0x02, "0x1FF"},
        {0x07, "08"},
        {0x07, "0x"},
        {0x07, "abc"},
        {0x01, "2"},
        {0x08, "1.5x"},
        {0x08, "0x1FFFFFFFF"},
        {0x0A, "ABC"},
        {0x0A, "0G"},
        {0x18, "0x10000000000"},
        {0x1B, "0x10000000000000000"},
    };
    for (const auto& [dataType, text] : cases) {
        EDSValue value;
        EXPECT_FALSE(decodeEDSValue(dataType, text, 0, value)) << text;
    }
}

TEST(EDSParserTest, ReadsObjectsAsRealFilesWriteThem) {
    // The text is written as real files are, with CRLF line ends, a line starting with ;, sub
    // sections spelled SUB0 and sub3, access types in any case and an empty DefaultValue.
    const auto model = parse(
        "[FileInfo]\r\nFileName=tiny.eds\r\n\r\n"
        "[1000]\r\nParameterName=Device type\r\nDataType=0x0007\r\nAccessType=RO\r\nDefaultValue=\r\n\r\n"
        "[2000]\r\nParameterName=Record\r\nObjectType=0x9\r\nSubNumber=2\r\n\r\n"
        "[2000SUB0]\r\nParameterName=Highest\r\nDataType=0x0005\r\nAccessType=const\r\nDefaultValue=3\r\n\r\n"
        "[2000sub3]\r\nParameterName=Third\r\nDataType=0x0004\r\nAccessType=rw\r\nDefaultValue=-1\r\n"
        ";StorageLocation=RAM\r\nLowLimit=0x80000000\r\nHighLimit=0x7FFFFFFF\r\nPDOMapping=1\r\n");
    const EDSObject* device = model.getObjectByAddress(0x10000000);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->objectType, EDS_OBJECT_VAR);  // ObjectType omitted
    // Access types are kept in lower case, whatever case the file uses.
    EXPECT_EQ(device->accessType, "ro");
    const EDSObject* third = model.getObjectByAddress(0x20000320);
    ASSERT_NE(third, nullptr);
    // LowLimit is kept as its text, and sub 3 is accepted although SubNumber is 2.
    EXPECT_EQ(third->lowLimit, "0x80000000");
    EXPECT_TRUE(third->pdoMapping);
    EXPECT_EQ(model.getObjectByAddress(0x20000100), nullptr);  // SubNumber counts, sub 1 is absent
    // A section that holds no object, such as FileInfo, is kept as an info section with its key
    // and value pairs.
    ASSERT_EQ(model.getInfoSections().size(), 1u);
    EXPECT_EQ(model.getInfoSections()[0].entries[0].second, "tiny.eds");
}

TEST(EDSParserTest, RefusesMalformedFilesWithStatusFive) {
    const char* cases[] = {
        "[1000\nDataType=0x0007\n",                                    // broken section header
        "[1000]\nParameterName=x\nAccessType=ro\n",                    // no DataType
        "[1000]\nDataType=0x0007\nAccessType=rx\n",                    // unknown access
        "[1000]\nDataType=seven\nAccessType=ro\n",                     // DataType no number
        "[1000]\nDataType=0x0005\nAccessType=ro\nDefaultValue=300\n",  // default outside the type
        "[2000]\nDataType=0x0008\nAccessType=rw\nLowLimit=nan\n",      // limits that bound nothing
        "[2000]\nDataType=0x0008\nAccessType=rw\nHighLimit=0x7F800000\n",
        "[2000]\nDataType=0x0011\nAccessType=rw\nHighLimit=inf\n",
        "[1000sub1]\nDataType=0x0005\nAccessType=ro\n",  // sub-object without object
        "[1000]\nDataType=0x0005\nAccessType=ro\n[1000sub1]\nDataType=0x0005\nAccessType=ro\n",  // VAR with
                                                                                                 // subs
        "[2000]\nObjectType=0x8\nCompactSubObj=2\nDataType=0x0005\nAccessType=rw\n[2000Value]\n1=999\n",
    };
    // Every malformed text gives status 5 and leaves no objects, not even a valid [1000] read
    // before the fault. In the last case, 1=999 fails because compact values are checked against
    // 0x05, which refuses 256.
    for (const char* text : cases) {
        EDSParser model;
        std::istringstream stream(text);
        EXPECT_EQ(model.load(stream), 5) << text;
        EXPECT_TRUE(model.getObjects().empty());
    }
    EDSParser model;
    EXPECT_EQ(model.load("/nonexistent/drive.eds"), 5);
}

TEST(EDSParserTest, TheBundledEDSHoldsEveryDataTypeOfTheCANopenEvents) {
    EDSParser model;
    ASSERT_EQ(model.load(RVQ_SOURCE_DIR "/config/rvq_drive.eds"), 1);
    // Holds one object for each type code, so a bundled file that drops a type fails here.
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0x27600000, 0x01}, {0x20300000, 0x02}, {0x604B0100, 0x03}, {0x604C0100, 0x04}, {0x20310000, 0x15},
        {0x20010000, 0x09}, {0x10010000, 0x05}, {0x10170000, 0x06}, {0x10140000, 0x07}, {0x20320000, 0x18},
        {0x20330000, 0x08}, {0x20340000, 0x11}, {0x20360000, 0x0A}, {0x20370000, 0x1B},
    };
    for (const auto& [address, dataType] : cases) {
        const EDSObject* object = model.getObjectByAddress(address);
        ASSERT_NE(object, nullptr) << std::hex << address;
        EXPECT_EQ(object->dataType, dataType) << std::hex << address;
    }
}

}  // namespace
}  // namespace qor::tools
