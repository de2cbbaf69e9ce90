/*
 * Builds the table of failure-text cases that the end-to-end tests send to the service, grouped
 * into named sessions. Each case pairs a quoted text, whose `<...>` parts stand for variable text,
 * with an event type, optional parameters and the exact message expected back. The helpers build
 * parameter sets shaped like the ones the drive takes: safety parts, PDO, SRDO and safety-word
 * lists, PID profiles and CAN settings. A case then changes one piece, so a refusal can be traced
 * to that one spot. The sessions are built on the first call to failureTextSessions and kept for
 * the rest of the run.
 */
#include "e2e/FailureTextCases.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace qor::config_server::test {

namespace {

using nlohmann::json;

// The seven parts of a safety configuration apply that the drive would take, with some replaced.
Parameters safetyParts(const std::map<std::string, std::string>& replaced) {
    // Parameters keeps its entries in the order written here, and the loop below only rewrites
    // values in place. So the seven parts always arrive in this order, whatever replacements are
    // given.
    Parameters parameters = {
        {"STO", R"({"restart_acknowledge_behavior":false,"activate_sbc":0})"},
        {"SMS",
         R"({"velocity_maximum_positive_u32":3000,"velocity_maximum_negative_u32":3000,"sto_error_reaction":true})"},
        {"SDIs", "[]"},
        {"SLSs", "[]"},
        {"SLSas", "[]"},
        {"SBCs", ""},
        {"external_brake_presence", "false"},
    };
    // Each default key is looked up in replaced. A key in replaced that is not among these seven
    // is ignored rather than added. For example, {"SDIs", "null"} rewrites only the SDIs entry,
    // and the other six stay as shown above.
    for (auto& [key, value] : parameters) {
        if (const auto found = replaced.find(key); found != replaced.end()) {
            value = found->second;
        }
    }
    return parameters;
}

// Two safely limited speeds, the second with this velocity limit as written; the SLSas that follow lack a
// member, so an apply that took the limit would still stop before its first write.
Parameters secondSpeedLimit(const std::string& limit) {
    // The velocity is spliced into the JSON text as raw characters and is not encoded. So "-1",
    // "0.5", "1e400" or a 400-digit numeral reach the service exactly as written. For example,
    // sls("500") gives
    // {"time_to_velocity_monitoring":100,"velocity_limit_u32":500,"time_for_velocity_in_limits":50,"sto_error_reaction":true}.
    const auto sls = [](const std::string& velocity) {
        return R"({"time_to_velocity_monitoring":100,"velocity_limit_u32":)" + velocity +
               R"(,"time_for_velocity_in_limits":50,"sto_error_reaction":true})";
    };
    // The accepted limit of 500 sits at index 0, so the limit under test is always the one the
    // expected messages name as SLSs[1].velocity_limit_u32.
    return safetyParts({{"SLSs", "[" + sls("500") + "," + sls(limit) + "]"}, {"SLSas", "[{}]"}});
}

// Wraps the list in an object under "list" and dumps it to one string value. For example,
// listParameter("sdos", json::array()) gives the single pair {"sdos", "{\"list\":[]}"}, which is
// the empty-list case answered with the invalid-number-of-sdos text.
Parameters listParameter(const std::string& key, const json& list) {
    return {{key, json{{"list", list}}.dump()}};
}

// Only the name varies between the SDO cases that use this helper. SDO_5 is the name given to the
// case expecting "Invalid SDO ID value", while the CAN ids stay the same.
json sdo(const std::string& name) {
    return {{"name", name}, {"params", {{"can_id_client_server", 1541}, {"can_id_server_client", 1413}}}};
}

// The eight PDOs in the order of the read, then the change.
Parameters pdos(const std::function<void(json&)>& change) {
    // All eight PDOs are built disabled, with zeroed ids and times and empty mappings. Positions
    // run RPDO_1, TPDO_1 and so on, so index 7 is TPDO_4, the entry that one case renames to
    // TPDO_5 and another erases to leave seven.
    json list = json::array();
    for (const char* name :
         {"RPDO_1", "TPDO_1", "RPDO_2", "TPDO_2", "RPDO_3", "TPDO_3", "RPDO_4", "TPDO_4"}) {
        list.push_back({{"name", name},
                        {"params",
                         {{"enable", false},
                          {"can_id", 0},
                          {"transmission_type", 255},
                          {"inhibit_time", 0},
                          {"event_timer", 0}}},
                        {"mapping", {{"nb", 0}, {"items", json::array()}}}});
    }
    // The change runs on the finished list before it is dumped, so it can rename, remove or edit
    // any entry. The case then differs from the default list in that one edit only.
    change(list);
    return listParameter("pdos", list);
}

// The ten SRDOs with the drive's own settings and no mapping entries, then the change.
Parameters srdos(const std::function<void(json&)>& change) {
    // Each SRDO takes two consecutive ids starting here. SRDO_1 gets 257 and 258, SRDO_2 gets 259
    // and 260, SRDO_9 gets 261 and 262, and so on up to SRDO_16 with 275 and 276.
    json list = json::array();
    int cobId = 257;
    // The names skip SRDO_3 to SRDO_8, so position 2 holds SRDO_9 and position 9 holds SRDO_16.
    // This is why the mapping case on list[2] expects SRDO_9 in its message, and why the rename to
    // SRDO_3 is applied to the last entry.
    for (const char* name : {"SRDO_1", "SRDO_2", "SRDO_9", "SRDO_10", "SRDO_11", "SRDO_12", "SRDO_13",
                             "SRDO_14", "SRDO_15", "SRDO_16"}) {
        list.push_back({{"name", name},
                        {"params",
                         {{"valid", false},
                          {"direction", 0},
                          {"sct", 25},
                          {"srvt", 20},
                          {"transmission_type", 254},
                          {"can_id1", cobId},
                          {"can_id2", cobId + 1}}},
                        {"mapping", json::array()}});
        // Advancing by two keeps the pairs from overlapping; each name's can_id1 is the previous
        // name's can_id2 plus one.
        cobId += 2;
    }
    change(list);
    return listParameter("srdos", list);
}

// Every entry built here has category SCW, nb 8 and address 0; only the name and items vary. The
// expected text "Invalid Safety Word ID provided: SCW - CAN_9" shows the category first, then this
// name.
json mappingEntry(const std::string& name, const json& items) {
    return {{"name", name}, {"address", 0}, {"category", "SCW"}, {"nb", 8}, {"items", items}};
}

// The 11 control and 9 status words without functions, then the change.
Parameters safetyWords(const std::function<void(json&)>& change) {
    // Positions 0 to 10 hold SCW ids 0 to 10. Positions 11 to 19 then hold SSW ids 0 to 8. So
    // list[3] is SCW 3, list[12] is SSW 1 and list[19] is SSW 8, which the id case moves to 9.
    json list = json::array();
    for (int id = 0; id < 11; ++id) {
        list.push_back({{"id", id}, {"category", "SCW"}, {"nb", 8}, {"items", json::array()}});
    }
    // The status words follow the control words, so erasing the last element drops SSW 8 and
    // leaves 19 words for the invalid-count case.
    for (int id = 0; id < 9; ++id) {
        list.push_back({{"id", id}, {"category", "SSW"}, {"nb", 8}, {"items", json::array()}});
    }
    // As with the PDO and SRDO lists, the change sees all 20 words and runs before the list is
    // dumped.
    change(list);
    return listParameter("safety_words", list);
}

// Leaves the default list as built. The injected-status cases use it so that their answers come
// from the simulated failing status rather than from a parsing refusal.
const auto unchanged = [](json&) {};

// Only the proportional value varies. The fixed values match the defaults that the identity test
// reads back from the drive. For example, "4294967296", one past the largest 32-bit unsigned
// value, is expected back as "Value out of range", while "1.5" is expected back as "stoul".
Parameters pidProfile(const std::string& proportional) {
    return {{"proportional", proportional},
            {"integral", "10"},
            {"derivative", "0"},
            {"integral_anti_windup_time_constant", "50"},
            {"derivative_filter_time_constant", "5"}};
}

// The drive's own CAN settings with one replaced.
Parameters canConfiguration(const std::string& key, const std::string& value) {
    // Starts from the drive's defaults and rewrites only the entry whose name equals key. An
    // unknown key leaves all nine values unchanged, because no entry matches.
    Parameters parameters = {{"node_id", "5"},
                             {"bit_timing", "0"},
                             {"rt_activated", "0"},
                             {"producer_time", "0"},
                             {"can_id_emcy", "133"},
                             {"can_id_sync", "128"},
                             {"communication_error_code", "0"},
                             {"emergency_error_code", "0"},
                             {"emergency_warning_code", "0"}};
    for (auto& [name, text] : parameters) {
        if (name == key) {
            text = value;
        }
    }
    return parameters;
}

// Fills the three fields of a connect apply. The cases vary the interface name, the bitrate text
// and the node id one at a time.
Parameters connection(const std::string& interface, const std::string& bitrate, const std::string& node) {
    return {{"can_interface", interface}, {"bitrate", bitrate}, {"node_id", node}};
}

Parameters address(const std::string& text) {
    return {{"address", text}};
}

// Builds the two fields of a setValue event. The value text is sent unparsed, so conversion
// failures such as "12abc" are reported by the service.
Parameters write(const std::string& address, const std::string& value) {
    return {{"address", address}, {"value", value}};
}

// These event type names are shared by many cases, so each is spelled once here.
constexpr const char* SET = "canopen.setValue";
constexpr const char* GET = "canopen.getValue";
constexpr const char* SAFETY = "devices.applySafetyConfiguration";

// Built with a count and a character because a literal "\0" would stop at the NUL and give an
// empty string. With this, "a" + U0000 + "b" is three characters long, and the expected message
// carries the NUL byte too.
const std::string U0000(1, '\0');

// The second speed limit refused as written.
FailureTextCase refusedSpeedLimit(const std::string& limit) {
    // The quoted form holds placeholders, while the message spells out the path of the second
    // limit and echoes the limit unchanged. For example, "-1" is expected as "Internal error:
    // Value out of range : SLSs[1].velocity_limit_u32 = -1".
    return {"Internal error: Value out of range : <where> = <number>", SAFETY, secondSpeedLimit(limit),
            "Internal error: Value out of range : SLSs[1].velocity_limit_u32 = " + limit};
}

// Every malformed address expects the same fixed text, so quoted and message are identical here.
// The arguments cover short, long, trailing-space, non-hex and signed forms.
FailureTextCase refusedAddress(const std::string& text) {
    return {"Invalid hex string format", GET, address(text), "Invalid hex string format"};
}

std::vector<FailureTextSession> sessions() {
    // A "1" followed by 399 zeros, which is 10^399 and 400 characters long. That is far beyond any
    // 64-bit integer, and the expected message repeats it in full.
    const std::string fourHundredDigits = "1" + std::string(399, '0');
    // Four sessions start with no simulation settings. Only InjectedStatuses starts the service
    // with a list of CAN interfaces and failing statuses for five drive operations. Within a
    // session the cases are answered in the order listed, by one service.
    return {
        {"CanopenAndConnectionEvents",
         {},
         {
             {"Unknown event type : <type>",
              "devices.getFirmware",
              {},
              "Unknown event type : devices.getFirmware"},
             {"Invalid event parameters", GET, Parameters{{"adress", "0x10170010"}},
              "Invalid event parameters"},
             refusedAddress("1017"),
             refusedAddress("0x1017001"),
             refusedAddress("0x110170010"),
             refusedAddress("0x10170010 "),
             refusedAddress("0x1017zz10"),
             refusedAddress("0x+1017001"),
             {"Internal error : object with address <address> not found", GET, address("0x99990020"),
              "Internal error : object with address 0x99990020 not found"},
             {"Object type not implemented : <code>", GET, address("0x20370040"),
              "Object type not implemented : 27"},
             {"Object type not implemented : 27", SET, write("0x20370040", "1"),
              "Object type not implemented : 27"},
             {"Value out of range : <text>", SET, write("0x10170010", "70000"), "Value out of range : 70000"},
             {"Value out of range : <text>", SET, write("0x10170010", "-1"), "Value out of range : -1"},
             {"Value out of range : <text>", SET, write("0x20200300", "yes"), "Value out of range : yes"},
             {"Value out of range : <text>", SET, write("0x20350000", "a" + U0000 + "b"),
              "Value out of range : a" + U0000 + "b"},
             {"Value out of range : <text>", SET, write("0x20330020", "1e39"), "Value out of range : 1e39"},
             {"Value out of range : <text>", SET, write("0x20330020", "1e-50"), "Value out of range : 1e-50"},
             {"Value out of range : <text>", SET, write("0x20340040", "1e-400"),
              "Value out of range : 1e-400"},
             {"stoi", SET, write("0x60FF0020", "12abc"), "stoi"},
             {"stoul", SET, write("0x10170010", "12 "), "stoul"},
             {"stol", SET, write("0x20310040", "1.5"), "stol"},
             {"stof", SET, write("0x20330020", "nan"), "stof"},
             {"stod", SET, write("0x20340040", "0x10"), "stod"},
             {"Internal error : <status>", SET, write("0x10000020", "1"), "Internal error : 6"},
             {"Internal error : 7", SET, write("0x20350000", "line\nfeed"), "Internal error : 7"},
             {"CAN device '<name>' not was found", "devices.applyConnectConfiguration",
              connection("vcan9", "1000000", "5"), "CAN device 'vcan9' not was found"},
             {"stoul", "devices.applyConnectConfiguration", connection("vcan0", "fast", "5"), "stoul"},
             {"Value out of range : <text>", "devices.applyConnectConfiguration",
              connection("vcan0", "1000000", "256"), "Value out of range : 256"},
         }},
        {"AppliesRefusedBeforeTheirWrites",
         {},
         {
             {"Parsing error: Invalid event parameters", "devices.applyPIDProfile",
              Parameters{{"proportional", "1"}}, "Parsing error: Invalid event parameters"},
             {"Parsing error: Invalid event parameters", "devices.restoreConfiguration", Parameters{},
              "Parsing error: Invalid event parameters"},
             {"Invalid event parameters if condition", SAFETY, Parameters{{"STO", "{}"}},
              "Invalid event parameters if condition"},
             {"bad optional access", "devices.applySDOsConfiguration", {}, "bad optional access"},
             {"bad optional access", SAFETY, {}, "bad optional access"},
             {"Invalid event parameters", "devices.applySDOsConfiguration", Parameters{},
              "Invalid event parameters"},
             {"Internal error: Value out of range : <text>", "devices.applyPIDProfile",
              pidProfile("4294967296"), "Internal error: Value out of range : 4294967296"},
             {"Internal error: Value out of range : <text>", "devices.applyCANConfiguration",
              canConfiguration("rt_activated", "on"), "Internal error: Value out of range : on"},
             {"Internal error: stoul", "devices.applyPIDProfile", pidProfile("1.5"), "Internal error: stoul"},
             {"Internal error: stoi", "devices.applyCANConfiguration", canConfiguration("bit_timing", "x"),
              "Internal error: stoi"},
             {"Parsing error: Invalid SDO ID value", "devices.applySDOsConfiguration",
              listParameter("sdos", json::array({sdo("SDO_5")})), "Parsing error: Invalid SDO ID value"},
             {"Parsing error: Invalid PDO ID value", "devices.applyPDOsConfiguration",
              pdos([](json& list) { list[7]["name"] = "TPDO_5"; }), "Parsing error: Invalid PDO ID value"},
             {"Parsing error: Invalid SRDO ID value", "devices.applySRDOsConfiguration",
              srdos([](json& list) { list[9]["name"] = "SRDO_3"; }), "Parsing error: Invalid SRDO ID value"},
             {"Parsing error: Invalid Safety Word ID value", "devices.applySafetyWordsConfiguration",
              safetyWords([](json& list) { list[0]["category"] = "SRDO"; }),
              "Parsing error: Invalid Safety Word ID value"},
             {"Parsing error: Invalid Safety Word ID value", "devices.applySafetyWordsConfiguration",
              safetyWords([](json& list) { list[19]["id"] = 9; }),
              "Parsing error: Invalid Safety Word ID value"},
             {"Parsing error: Invalid Safety Word ID provided: <category> - <name>",
              "devices.applySRDOsConfiguration",
              srdos([](json& list) { list[0]["mapping"].push_back(mappingEntry("CAN_9", {9984})); }),
              "Parsing error: Invalid Safety Word ID provided: SCW - CAN_9"},
             {"Parsing error: Invalid number of sdos", "devices.applySDOsConfiguration",
              listParameter("sdos", json::array()), "Parsing error: Invalid number of sdos"},
             {"Parsing error: Invalid number of pdos", "devices.applyPDOsConfiguration",
              pdos([](json& list) { list.erase(list.size() - 1); }), "Parsing error: Invalid number of pdos"},
             {"Parsing error: Invalid number of srdos", "devices.applySRDOsConfiguration",
              srdos([](json& list) { list.erase(list.size() - 1); }),
              "Parsing error: Invalid number of srdos"},
             {"Parsing error: Invalid number of safety words", "devices.applySafetyWordsConfiguration",
              safetyWords([](json& list) { list.erase(list.size() - 1); }),
              "Parsing error: Invalid number of safety words"},
             {"Parsing error: Invalid number of safety functions for mapping <SRDO>)",
              "devices.applySRDOsConfiguration", srdos([](json& list) {
                  // Position 2 is SRDO_9, and the entry added there has no items. The expected
                  // text therefore names SRDO_9 and keeps the closing parenthesis as the service
                  // sends it.
                  list[2]["mapping"].push_back(mappingEntry("SAFEIN_1", json::array()));
              }),
              "Parsing error: Invalid number of safety functions for mapping SRDO_9)"},
             {"Parsing error: Invalid number of safety functions for mapping SRDO_1)",
              "devices.applySRDOsConfiguration", srdos([](json& list) {
                  // This adds an entry with nine items, one more than the nb of 8 that
                  // mappingEntry sets. It goes on position 0, which is SRDO_1, the SRDO named in
                  // the expected message.
                  list[0]["mapping"].push_back(mappingEntry("CAN_1", {9984, 1, 2, 3, 4, 5, 6, 7, 8}));
              }),
              "Parsing error: Invalid number of safety functions for mapping SRDO_1)"},
             {"Parsing error: Invalid number of safety functions for safety word <category> <id>",
              "devices.applySafetyWordsConfiguration",
              safetyWords([](json& list) { list[3]["items"] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }),
              "Parsing error: Invalid number of safety functions for safety word SCW 3"},
             {"Parsing error: Invalid number of safety functions for safety word SSW 1",
              "devices.applySafetyWordsConfiguration",
              safetyWords([](json& list) { list[12]["items"] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }),
              "Parsing error: Invalid number of safety functions for safety word SSW 1"},
             {"Parsing error: JSON parse error: '<reason>' (offset: <n>)", "devices.applyPDOsConfiguration",
              Parameters{{"pdos", R"({"list":[})"}},
              "Parsing error: JSON parse error: 'Invalid value.' (offset: 9)"},
             {"Parsing error: error reading field \"list\": <reason>", "devices.applySDOsConfiguration",
              Parameters{{"sdos", "{}"}},
              "Parsing error: error reading field \"list\": mandatory field doesn't exist"},
             {"Parsing error: Invalid Base64 character: <byte> (0x<hex>)", "devices.importConfiguration",
              Parameters{{"dcf_file", "W0ZpbGVJbmZvXQ==x"}},
              "Parsing error: Invalid Base64 character: 120 (0x78)"},
             {"Communication error: Internal error : <status>", "devices.applySDOsConfiguration",
              listParameter(
                  "sdos",
                  json::array(
                      {{{"name", "SDO_1"},
                        {"params", {{"can_id_client_server", 5637}, {"can_id_server_client", 1413}}}}})),
              "Communication error: Internal error : 7"},
             {"Communication error: Internal error : 7", "devices.applyCANConfiguration",
              canConfiguration("communication_error_code", "3"), "Communication error: Internal error : 7"},
         }},
        {"SafetyConfigurationParts",
         {},
         {
             refusedSpeedLimit("-1"),
             refusedSpeedLimit("0.5"),
             refusedSpeedLimit("4294967296"),
             refusedSpeedLimit("18446744073709551616"),
             refusedSpeedLimit(fourHundredDigits),
             refusedSpeedLimit("1e-400"),
             refusedSpeedLimit("-1e-400"),
             {"Internal error: Value out of range : SLSs[1].velocity_limit_u32 = 1e400", SAFETY,
              secondSpeedLimit("1e400"),
              "Internal error: Value out of range : SLSs[1].velocity_limit_u32 = 1e400"},
             {"Parsing error: Invalid number of safety functions", SAFETY,
              safetyParts({{"SDIs", R"([{"velocity_zero_window_u32":10},{"velocity_zero_window_u32":10},)"
                                    R"({"velocity_zero_window_u32":10}])"}}),
              "Parsing error: Invalid number of safety functions"},
             {"Internal error: Value out of range : external_brake_presence = <text>", SAFETY,
              safetyParts({{"external_brake_presence", "yes"}}),
              "Internal error: Value out of range : external_brake_presence = yes"},
             {"Internal error: Value out of range : external_brake_presence = <text>", SAFETY,
              safetyParts({{"external_brake_presence", "tr" + U0000 + "ue"}}),
              "Internal error: Value out of range : external_brake_presence = tr" + U0000 + "ue"},
             {"Internal error: <where>: <reason>", SAFETY,
              safetyParts({{"STO", R"({"restart_acknowledge_behavior":false})"}}),
              "Internal error: STO.activate_sbc: [json.exception.type_error.302] type must be number, but is "
              "null"},
             {"Internal error: <where>: <reason>", SAFETY, safetyParts({{"SDIs", "{}"}}),
              "Internal error: SDIs: [json.exception.type_error.302] type must be array, but is object"},
             {"Internal error: SDIs: [json.exception.type_error.302] type must be array, but is null", SAFETY,
              safetyParts({{"SDIs", "null"}, {"SLSs", "[{}]"}}),
              "Internal error: SDIs: [json.exception.type_error.302] type must be array, but is null"},
             {"Internal error: <part>: unexpected U+0000 at offset <n>", SAFETY,
              safetyParts({{"STO", " {}" + U0000}}), "Internal error: STO: unexpected U+0000 at offset 3"},
             {"Internal error: SMS: unexpected U+0000 at offset 2", SAFETY,
              safetyParts({{"SMS", "{}" + U0000}}), "Internal error: SMS: unexpected U+0000 at offset 2"},
         }},
        {"LostLink",
         {},
         {
             {"Connection failed", "devices.applyConnectConfiguration", connection("vcan0", "1000000", "6"),
              "Connection failed"},
             {"Internal error : 2", "devices.getPIDProfile", {}, "Internal error : 2"},
         }},
        {"InjectedStatuses",
         {{"canInterfaces", "vcan0:1000000:active:virtual,vcan1:500000:inactive:virtual"},
          {"fail.storeParameters", "5"},
          {"fail.commitConfiguration", "5"},
          {"fail.getIdentity", "8"},
          {"fail.restoreDefaultParameters", "5"},
          {"fail.exportDCF", "5"}},
         {
             {"Please ensure your CAN device '<name>' is active before proceeding.",
              "devices.applyConnectConfiguration", connection("vcan1", "500000", "5"),
              "Please ensure your CAN device 'vcan1' is active before proceeding."},
             {"Internal error : <status>", "devices.applyPIDProfile", pidProfile("1000"),
              "Internal error : 5"},
             {"Internal error : <status>", "devices.applySafetyWordsConfiguration", safetyWords(unchanged),
              "Internal error : 5"},
             {"Communication error: Internal error : <status>", "devices.applySRDOsConfiguration",
              srdos(unchanged), "Communication error: Internal error : 5"},
             {"Communication error: Internal error : <status>",
              "devices.restoreConfiguration",
              {},
              "Communication error: Internal error : 5"},
             {"Communication error: Internal error : <status>", "devices.exportConfiguration",
              Parameters{{"caller_name", "tool"}, {"output_file_name", "drive.dcf"}},
              "Communication error: Internal error : 5"},
             {"RVQ Product with node id '<node>' not found", "devices.applyConnectConfiguration",
              connection("vcan0", "1000000", "5"), "RVQ Product with node id '5' not found"},
         }},
    };
}

}  // namespace

// Kept as a function-local static, so the vector is built once, on the first call, and every call
// returns the same object. The parameterized test takes its range from size() and later indexes
// the vector with GetParam(); both need the same sequence to line up.
const std::vector<FailureTextSession>& failureTextSessions() {
    static const std::vector<FailureTextSession> all = sessions();
    return all;
}

}  // namespace qor::config_server::test
