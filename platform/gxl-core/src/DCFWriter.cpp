/*
 * Writes a DCF from the parsed EDS model, taking each ParameterValue from the live object
 * dictionary. Sections follow a fixed order: FileInfo with ModifiedBy set to the author, the
 * DeviceInfo sections, a generated commissioning section with node id, name and baud rate, every
 * other info section, then the objects. Arrays and records get a header section with SubNumber
 * followed by one section per sub-object. The result is STATUS_FILE_ERROR if the stream failed
 * anywhere.
 */
#include <cctype>
#include <cstdio>
#include <fstream>

#include "qor/gxlcore/DCFFile.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {

namespace {

std::string hex(unsigned value, const char* format) {
    // Large enough for the formats used here; snprintf truncates rather than overruns.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool named(const tools::EDSSection& section, const char* name) {
    // Section names match without regard to case; lengths are compared first so the loop stays
    // within both strings.
    if (section.name.size() != std::string(name).size()) {
        return false;
    }
    for (std::size_t i = 0; i < section.name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(section.name[i])) !=
            std::tolower(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

void writeSection(std::ostream& out, const tools::EDSSection& section) {
    out << "[" << section.name << "]\n";
    for (const auto& [key, value] : section.entries) {
        out << key << "=" << value << "\n";
    }
    out << "\n";
}

void writeFileInfo(std::ostream& out, const tools::EDSParser& model, const std::string& author) {
    tools::EDSSection fileInfo{"FileInfo", {}};
    // The last FileInfo section of the model wins; without one, a FileInfo holding only ModifiedBy
    // is written.
    for (const auto& section : model.getInfoSections()) {
        if (named(section, "FileInfo")) {
            fileInfo = section;
        }
    }
    bool replaced = false;
    for (auto& [key, value] : fileInfo.entries) {
        // Only a key spelled exactly ModifiedBy is replaced; otherwise one is appended.
        if (key == "ModifiedBy") {
            value = author;
            replaced = true;
        }
    }
    if (!replaced) {
        fileInfo.entries.emplace_back("ModifiedBy", author);
    }
    writeSection(out, fileInfo);
}

void writeEntry(std::ostream& out, const std::string& section, const tools::EDSObject& object,
                const canopencore::ObjectDictionary& dictionary) {
    out << "[" << section << "]\n";
    out << "ParameterName=" << object.parameterName << "\n";
    out << "ObjectType=" << hex(object.objectType, "0x%X") << "\n";
    out << "DataType=" << hex(object.dataType, "0x%04X") << "\n";
    out << "AccessType=" << object.accessType << "\n";
    out << "DefaultValue=" << object.defaultValue << "\n";
    if (object.lowLimit) {
        out << "LowLimit=" << *object.lowLimit << "\n";
    }
    if (object.highLimit) {
        out << "HighLimit=" << *object.highLimit << "\n";
    }
    out << "PDOMapping=" << (object.pdoMapping ? 1 : 0) << "\n";
    // Each model object is expected to exist in the dictionary, as the found entry is dereferenced
    // directly.
    const auto* entry =
        dictionary.find(canopencore::ObjectDictionary::addressOf(object.index, object.subIndex));
    out << "ParameterValue=" << tools::encodeEDSValue(object.dataType, entry->value) << "\n\n";
}

}  // namespace

int writeDCF(const std::string& path, const tools::EDSParser& model,
             const canopencore::ObjectDictionary& dictionary, const DCFCommissioning& commissioning) {
    // Truncation replaces any earlier file; binary mode keeps the newline-only line endings.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writeFileInfo(out, model, commissioning.author);
    for (const auto& section : model.getInfoSections()) {
        if (named(section, "DeviceInfo")) {
            writeSection(out, section);
        }
    }
    writeSection(out, {"DeviceComissioning",
                       {{"NodeId", std::to_string(commissioning.nodeId)},
                        {"NodeName", commissioning.nodeName},
                        {"Baudrate", std::to_string(commissioning.baudrate)}}});
    for (const auto& section : model.getInfoSections()) {
        if (!named(section, "FileInfo") && !named(section, "DeviceInfo")) {
            writeSection(out, section);
        }
    }
    for (const auto& object : model.getObjects()) {
        // Index 0x1018 gives section 1018, and its sub 2 gives 1018sub2.
        const std::string section = hex(object.index, "%04X");
        if (object.objectType != tools::EDS_OBJECT_ARRAY && object.objectType != tools::EDS_OBJECT_RECORD) {
            writeEntry(out, section, object, dictionary);
            continue;
        }
        out << "[" << section << "]\n";
        out << "ParameterName=" << object.parameterName << "\n";
        out << "ObjectType=" << hex(object.objectType, "0x%X") << "\n";
        out << "SubNumber=" << object.subObjects.size() << "\n\n";
        for (const auto& sub : object.subObjects) {
            writeEntry(out, section + "sub" + hex(sub.subIndex, "%X"), sub, dictionary);
        }
    }
    out.close();
    // The stream state after close covers failures to open, write or flush.
    return out ? STATUS_OK : STATUS_FILE_ERROR;
}

}  // namespace qor::gxlcore
