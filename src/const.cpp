/*
 * Looks up the operator's keys in Settings at every call, so none is cached here, and holds the
 * network tables and the product list as globals.
 */
#include "const.h"

#include "Settings.h"

std::string SECRET_SIGN() { return Settings::get("SECRET_SIGN", "qelmur1987"); }
std::string SECRET_KEY() { return Settings::get("SECRET_KEY", "7302948865"); }
std::string SIGN_KEY() { return Settings::get("SIGN_KEY", "Yz7#kQ2m!pR9w$Lx4t"); }
std::string PAY_SIGN_KEY() { return Settings::get("PAY_SIGN_KEY", "Pq6Nq0Fu4Yn5Ld2Lf4"); }
std::string IAP_FILE_KEY() { return Settings::get("IAP_FILE_KEY", "mold7Up3Zq9XRun2"); }

std::string ADD_QQ_QUN() {
    return "https://shang.qq.com/wpa/qunwpa?idkey=" +
           Settings::get("QQ_GROUP_KEY",
                         "0c9d2e8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d");
}

std::vector<std::string> IOS_IAP_PRODUCTS;

// Only "3" has a value above 0 (512000), so 3G alone can lead to the size question.
const std::map<std::string, long long> NET_UPDATE_SIZE = {
    {"1", -1}, {"4", -1}, {"2", 0}, {"3", 512000}};
const std::map<std::string, std::string> NET_TYPE = {
    {"1", "wifi"}, {"4", "4G"}, {"2", "2G"}, {"3", "3G"}};

// Clears the one global here that can change; both maps are const.
void resetConst() { IOS_IAP_PRODUCTS.clear(); }
