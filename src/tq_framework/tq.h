#pragma once
// The framework table `tq`: the maker's framework, compiled into the client. Each module is
// its own header with its own namespace or class under `tq` (tq::HTTP, tq::LocalStorage,
// tq::DiskCache, tq::utils, tq::utf8, tq::log, ...); the framework's device queries join the
// extension layer's `device` namespace (tq_framework/device.h).
//
// Loading the framework (once per run, from the start-up order) goes through the modules in
// their registration order and runs the load-time work a module has; most have none. A
// module's load-time work (for example TQSocket emptying its socket log at every start) is an
// entry of the built-in loader table in tq.cpp; setLoader replaces one (tests). IAPWrapper and
// the logger class Log are not registered: their users include them by name.

#include <functional>
#include <string_view>
#include <vector>

namespace tq {

inline constexpr int scriptId = 1;  // the framework's script version

// Network status values, where the platform gives none of its own (engine::NetworkType
// uses the same numbers).
inline constexpr int kCCNetworkStatusNotReachable = 0;
inline constexpr int kCCNetworkStatusReachableViaWiFi = 1;
inline constexpr int kCCNetworkStatusReachableViaWWAN = 2;

// The registered module names, in load order.
const std::vector<std::string_view>& moduleOrder();

// Load-time work of one registered module, run by load(). Replaces the built-in or an earlier
// one; an empty function removes it. A name that is not registered is refused (false).
using ModuleLoader = std::function<void()>;
bool setLoader(std::string_view module, ModuleLoader loader);

// Runs the load-time work of every module in order; once per run (later calls do nothing).
// `observer`, when given, is told each module name as it loads.
void load(const std::function<void(std::string_view)>& observer = {});
bool loaded();

// Forgets the load and brings back the built-in loaders (tests).
void reset();

}  // namespace tq
