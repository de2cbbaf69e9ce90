/*
 * Finds and adds object members for the mandatory and optional member types, and wraps a member's
 * failure in ex_t with that member's name put in front.
 */
#include "json/Members.hpp"

namespace json_dto::detail {

const rapidjson::Value* findMember(const rapidjson::Value& object, std::string_view name) {
    if (!object.IsObject()) {
        throw ex_t("unable to extract field \"" + std::string(name) + "\": parent json type must be object");
    }
    // StringRef only points at the name's characters for the lookup, so the name needs no
    // terminating NUL.
    const rapidjson::Value key(rapidjson::StringRef(name.data(), name.size()));
    const auto member = object.FindMember(key);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

void addMember(rapidjson::Value& object, std::string_view name, rapidjson::Value& value,
               allocator_t& allocator) {
    // The key is copied into the allocator, so the name need not outlive the document.
    rapidjson::Value key(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator);
    object.AddMember(key, value, allocator);
}

void rethrowReading(std::string_view name, const std::exception& cause) {
    // Nested records stack the prefixes, as in: error reading field "a": error reading field "b":
    // value is not bool.
    throw ex_t("error reading field \"" + std::string(name) + "\": " + cause.what());
}

void rethrowWriting(std::string_view name, const std::exception& cause) {
    throw ex_t("error writing field \"" + std::string(name) + "\": " + cause.what());
}

}  // namespace json_dto::detail
