#pragma once
// `TQModelBase`: a model object with an event dispatcher and a property table of JSON values,
// whose accessors are made from a schema. Accessors are named functions of the object:
// "get" or "set" followed by the property name with its first letter in upper case
// ("getNickName" for nickName). A generated one never replaces one the object already has
// (defined by a derived model, or made earlier).
//
// A generated getter answers the property's value (a copy; absent properties read as null).
// A generated setter stores a value that differs from the current one and then dispatches its
// event with {"name": event, "k": property, "v": new value, "from": old value}; the same value
// again stores and dispatches nothing.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <engine/EventDispatcher.h>
#include <nlohmann/json.hpp>

namespace tq {

class TQModelBase {
public:
    using Getter = std::function<nlohmann::json()>;
    using Setter = std::function<void(const nlohmann::json& value)>;

    // `properties` (an object; anything else counts as empty) fills the property table.
    explicit TQModelBase(const nlohmann::json& properties = nlohmann::json::object());
    virtual ~TQModelBase() = default;
    TQModelBase(const TQModelBase&) = delete;  // the accessors are bound to this object
    TQModelBase& operator=(const TQModelBase&) = delete;

    engine::EventDispatcher& dispatcher() { return dispatcher_; }
    // The property table itself, by property name.
    const nlohmann::json& properties() const { return properties_; }

    // A getter for every key of `schema` (an object).
    void createGetters(const nlohmann::json& schema);
    // A getter and a setter for every key of `schema`; the setters dispatch `eventName`.
    void createSeaterAndGeater(const nlohmann::json& schema, const std::string& eventName);
    void dispatchBaseEvent(const std::string& eventName, const std::string& k, const nlohmann::json& v,
                           const nlohmann::json& from);

    // Calls the accessor named `name`; absent / false when the object has none.
    std::optional<nlohmann::json> call(const std::string& getterName) const;
    bool call(const std::string& setterName, const nlohmann::json& value);
    // The same by property name: "get" / "set" + the capitalised name.
    std::optional<nlohmann::json> get(const std::string& property) const;
    bool set(const std::string& property, const nlohmann::json& value);

    bool hasGetter(const std::string& name) const { return getters_.count(name) > 0; }
    bool hasSetter(const std::string& name) const { return setters_.count(name) > 0; }

    static std::string accessorName(const char* prefix, const std::string& property);

protected:
    // A derived model's own accessors (the generated ones then leave these names alone).
    void defineGetter(const std::string& name, Getter getter) { getters_[name] = std::move(getter); }
    void defineSetter(const std::string& name, Setter setter) { setters_[name] = std::move(setter); }
    nlohmann::json& mutableProperties() { return properties_; }

private:
    void addGetters(const nlohmann::json& schema);

    engine::EventDispatcher dispatcher_;
    nlohmann::json properties_ = nlohmann::json::object();
    std::map<std::string, Getter> getters_;
    std::map<std::string, Setter> setters_;
};

}  // namespace tq
