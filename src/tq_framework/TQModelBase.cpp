/*
 * Keeps a JSON property table and two maps of functions that read and write it by accessor name.
 * The create methods fill the maps from the keys of a schema; get() and set() build the accessor
 * name and go through call(), so a derived model's own accessor is used the same way as a
 * generated one. A generated setter reports each change through dispatchBaseEvent().
 */
#include "tq_framework/TQModelBase.h"

#include <cctype>

namespace tq {

using nlohmann::json;

TQModelBase::TQModelBase(const json& properties) {
    if (properties.is_object()) properties_ = properties;
}

std::string TQModelBase::accessorName(const char* prefix, const std::string& property) {
    std::string name = property;
    // The cast matters because toupper() is undefined for negative char values other than EOF.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return prefix + name;
}

void TQModelBase::addGetters(const json& schema) {
    // Only the schema's keys count; its values are not used as defaults.
    for (const auto& [key, unused] : schema.items()) {
        const std::string name = accessorName("get", key);
        if (hasGetter(name)) continue;
        // The key is copied into the lambda, which outlives the loop. The table is read at each
        // call, so later changes are seen.
        getters_[name] = [this, key = key] { return properties_.value(key, json()); };
    }
}

void TQModelBase::createGetters(const json& schema) {
    if (schema.is_object()) addGetters(schema);
}

void TQModelBase::createSeaterAndGeater(const json& schema, const std::string& eventName) {
    if (!schema.is_object()) return;
    addGetters(schema);
    for (const auto& [key, unused] : schema.items()) {
        const std::string name = accessorName("set", key);
        // An earlier setter also keeps its event name: a second call with another eventName does
        // not redirect it.
        if (hasSetter(name)) continue;
        setters_[name] = [this, key = key, eventName](const json& value) {
            json from = properties_.value(key, json());
            // Setting null on an absent property ends here, and no key is added. JSON numbers
            // compare by value, so 1.0 over 1 is no change either.
            if (value == from) return;
            // Stored before the dispatch, so a listener that reads the property gets the new
            // value; the old one survives in the copy.
            properties_[key] = value;
            dispatchBaseEvent(eventName, key, value, from);
        };
    }
}

void TQModelBase::dispatchBaseEvent(const std::string& eventName, const std::string& k, const json& v,
                                    const json& from) {
    dispatcher_.dispatch(eventName, json{{"name", eventName}, {"k", k}, {"v", v}, {"from", from}});
}

// No value means there is no such getter; a JSON null comes from a getter that exists.
std::optional<json> TQModelBase::call(const std::string& getterName) const {
    auto it = getters_.find(getterName);
    if (it == getters_.end()) return std::nullopt;
    return it->second();
}

// True means the setter was found, even if it left an equal value alone.
bool TQModelBase::call(const std::string& setterName, const json& value) {
    auto it = setters_.find(setterName);
    if (it == setters_.end()) return false;
    it->second(value);
    return true;
}

std::optional<json> TQModelBase::get(const std::string& property) const { return call(accessorName("get", property)); }

bool TQModelBase::set(const std::string& property, const json& value) {
    return call(accessorName("set", property), value);
}

}  // namespace tq
