/*
 * Reads a whole file as bytes, through the reader given to setReader if there is one and from disk
 * otherwise; a failed open gives nullopt.
 */
#include "engine/Resources.h"

#include <fstream>
#include <sstream>

namespace engine::resources {
namespace {
Reader g_reader;
}

void setReader(Reader reader) { g_reader = std::move(reader); }

std::optional<std::string> read(const std::string& path) {
    if (g_reader) return g_reader(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace engine::resources
