#pragma once
// Network status as the platform reports it. The codes are the platform's status numbers
// (0 none, 1 WiFi, 2 to 4 mobile data). On the desktop the type is a setting, WiFi by
// default; reset() brings the default back.

namespace engine {

enum class NetworkType { None = 0, WiFi = 1, Mobile2G = 2, Mobile3G = 3, Mobile4G = 4 };

class Network {
public:
    static Network& shared();

    NetworkType type() const { return type_; }
    void setType(NetworkType type) { type_ = type; }
    int typeCode() const { return static_cast<int>(type_); }

    bool isInternetReachable() const { return type_ != NetworkType::None; }
    bool isWiFi() const { return type_ == NetworkType::WiFi; }
    bool isMobile() const { return isInternetReachable() && !isWiFi(); }

    void reset() { type_ = NetworkType::WiFi; }

private:
    Network() = default;
    NetworkType type_ = NetworkType::WiFi;
};

}  // namespace engine
