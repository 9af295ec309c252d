/*
 * Reads zip archives through libzip in two separate ways. ZipArchive::open() indexes file and
 * folder names once; lookups and size-limited reads then work from that index. extractZip() opens
 * the archive itself and runs in three passes: it plans all entries and refuses the archive if one
 * has an unacceptable name or is a link, unpacks into a staging folder, and moves the files into
 * place. planEntry() holds the entry rules for both extractZip() and unsafeEntry().
 */
#include "engine/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"

namespace fs = std::filesystem;

namespace engine {

// Owns the libzip handle. Discarding closes the archive without writing anything back, which suits
// one opened read-only.
struct ZipArchive::Handle {
    zip_t* zip = nullptr;
    ~Handle() {
        if (zip) zip_discard(zip);
    }
};

namespace {

std::string stripTrailingSlash(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return std::string(name);
}

// Unix archivers keep the file mode in the upper 16 bits of the external attributes. For entries
// from other systems those bits have no such meaning, so they count as no link.
bool isLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    return S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

// Copies one entry to a file in chunks; false on any read or write failure (a check sum
// mismatch shows as a read failure at the end of the entry).
bool copyEntryToFile(zip_t* zip, zip_uint64_t index, const fs::path& target) {
    zip_file_t* in = zip_fopen_index(zip, index, 0);
    if (!in) return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    bool ok = static_cast<bool>(out);
    char buffer[64 * 1024];
    while (ok) {
        zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0) ok = false;
        // Zero is the normal end of the entry and leaves ok set; a negative count has just cleared
        // it.
        if (n <= 0) break;
        out.write(buffer, n);
        ok = static_cast<bool>(out);
    }
    zip_fclose(in);
    // Closed before the last check because buffered bytes may be written only now, and a full disk
    // would show up here.
    out.close();
    return ok && !out.fail();
}

// One entry's place below the target, or the reason it may not be unpacked.
struct PlannedEntry {
    zip_uint64_t index = 0;
    fs::path relative;  // empty for the archive's root folder entry
    bool folder = false;
};

// Also catches backslash roots and drive prefixes, so "C:file" counts as absolute on every
// platform.
bool isAbsolute(std::string_view name) {
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

// The parts of a name split at "/" and "\\", without empty and "." parts.
std::vector<std::string> nameParts(std::string_view name) {
    std::vector<std::string> parts;
    size_t start = 0;
    // For "a//./b\c" the parts are a, b and c. The start may equal the size, which yields one
    // empty part that is dropped; the next start lies beyond the end and stops the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

bool hasParentPart(const std::vector<std::string>& parts) {
    // Compares whole parts, so "a..b" is allowed while "a/../b" is not, even though it would stay
    // inside the folder.
    return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

// Returns the reason for a refusal, or nullopt once entry is filled in. On refusal entry is left
// untouched.
std::optional<std::string> planEntry(zip_t* zip, zip_uint64_t index, PlannedEntry& entry) {
    // The name is taken as stored, with no character set conversion by libzip.
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (!raw || !*raw) return std::string("an entry without a name");
    const std::string name = raw;
    if (isAbsolute(name)) return "an absolute entry: " + name;
    if (isLink(zip, index)) return "a link entry: " + name;
    const std::vector<std::string> parts = nameParts(name);
    if (hasParentPart(parts)) return "an entry leaving the target folder: " + name;

    entry.index = index;
    entry.folder = name.back() == '/' || name.back() == '\\';
    // Built from the split parts, so backslashes become folder levels and different spellings such
    // as "a/b" and "a//b" give the same path.
    for (const std::string& part : parts) entry.relative /= part;
    return std::nullopt;
}

bool makeFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome is judged by what is on disk: a folder that already exists is fine, a file in
    // its place is not.
    return fs::is_directory(folder, ec);
}

ZipExtractResult fail(std::string why) {
    ENGINE_LOG(Warn) << "unzip refused: " << why;
    ZipExtractResult result;
    result.error = std::move(why);
    return result;
}

}  // namespace

// Unlike planEntry(), this also refuses names that come down to no parts, such as "./".
bool isSafeRelativePath(std::string_view name) {
    if (name.empty() || isAbsolute(name)) return false;
    const std::vector<std::string> parts = nameParts(name);
    return !parts.empty() && !hasParentPart(parts);
}

ZipArchive::ZipArchive(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->zip = zip;
    // From here the archive owns the handle, so later exits need no explicit close.
    std::unique_ptr<ZipArchive> archive(new ZipArchive(path, std::move(handle)));

    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw || !*raw) continue;
        std::string name = raw;
        if (name.back() != '/') {
            archive->files_.emplace(name, static_cast<uint64_t>(i));
            archive->order_.push_back(name);
        }
        // Records each parent folder, since archives often have no entries for them: "a/b/c.txt"
        // adds "a" and "a/b". An entry "a/b/" adds the same two and no file.
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            archive->folders_.insert(name.substr(0, slash));
    }
    return archive;
}

bool ZipArchive::containsFile(std::string_view name) const {
    return files_.count(std::string(name)) > 0;
}

bool ZipArchive::containsFolder(std::string_view name) const {
    return folders_.count(stripTrailingSlash(name)) > 0;
}

// The size limit is applied twice: to the stated size before anything is inflated, and to the
// running total while reading. Too large, missing and damaged all give nullopt.
std::optional<std::string> ZipArchive::read(std::string_view name, std::size_t maxBytes) const {
    auto it = files_.find(std::string(name));
    if (it == files_.end()) return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle_->zip, it->second, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > maxBytes) {
        ENGINE_LOG(Warn) << "zip: " << name << " of " << path_ << " is larger than " << maxBytes << " bytes";
        return std::nullopt;
    }
    zip_file_t* in = zip_fopen_index(handle_->zip, it->second, 0);
    if (!in) return std::nullopt;
    // Never grows beyond maxBytes, so the subtraction in the loop cannot wrap below zero.
    std::string out;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0) ok = false;
        if (n <= 0) break;
        // The stated size may lie: what inflates counts.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
            ENGINE_LOG(Warn) << "zip: " << name << " of " << path_ << " inflates past " << maxBytes << " bytes";
            ok = false;
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(in);
    if (!ok) return std::nullopt;
    return out;
}

std::vector<std::string> ZipArchive::fileNames() const { return order_; }

// Gives the reason for the first entry that planEntry() refuses, or nullopt if none is, without
// writing anything to disk.
std::optional<std::string> ZipArchive::unsafeEntry() const {
    const zip_int64_t count = zip_get_num_entries(handle_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        PlannedEntry entry;
        if (auto why = planEntry(handle_->zip, static_cast<zip_uint64_t>(i), entry)) return why;
    }
    return std::nullopt;
}

// Nothing is created on disk until the whole plan is accepted. If unpacking fails, the staging
// folder is removed and no file has been moved; if a move fails, files moved before it stay in the
// target.
ZipExtractResult extractZip(const std::string& archivePath, const std::string& targetFolder) {
    int error = 0;
    zip_t* zip = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!zip) return fail("not a readable zip archive: " + archivePath);
    // Closes the archive on each return below.
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(zip, &zip_discard);

    std::vector<PlannedEntry> plan;
    std::unordered_map<std::string, size_t> planned;  // relative path -> position in plan
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        PlannedEntry entry;
        // One refused entry rejects the whole archive, not just that entry.
        if (auto why = planEntry(zip, static_cast<zip_uint64_t>(i), entry)) return fail(*why);
        // An entry such as "./" names the target folder itself, which is created anyway.
        if (entry.relative.empty()) continue;
        // A name listed twice: the later entry wins, as it would when unpacking in order.
        auto [it, added] = planned.emplace(entry.relative.generic_string(), plan.size());
        if (added) plan.push_back(std::move(entry));
        else plan[it->second] = std::move(entry);
    }

    const fs::path target(targetFolder);
    if (!makeFolders(target)) return fail("cannot create the target folder " + targetFolder);

    // Placed inside the target so that the later rename normally stays on one file system, where
    // moving a file needs no copy.
    std::string stagingTemplate = (target / ".unzip-XXXXXX").string();
    // Replaces the X characters in the string itself with a unique suffix, so the string is the
    // folder's path afterwards.
    if (!mkdtemp(stagingTemplate.data())) return fail("cannot create a staging folder in " + targetFolder);
    const fs::path staging(stagingTemplate);
    auto dropStaging = [&] {
        // Errors are ignored: a failed cleanup must not hide the result being reported.
        std::error_code ec;
        fs::remove_all(staging, ec);
    };

    for (const PlannedEntry& entry : plan) {
        // Parent folders are made for each file, as an archive may list a file before its folder
        // or leave the folder out.
        const fs::path staged = staging / entry.relative;
        bool ok = entry.folder ? makeFolders(staged)
                               : makeFolders(staged.parent_path()) && copyEntryToFile(zip, entry.index, staged);
        if (!ok) {
            dropStaging();
            return fail("cannot unpack " + entry.relative.generic_string() + " of " + archivePath);
        }
    }

    ZipExtractResult result;
    for (const PlannedEntry& entry : plan) {
        const fs::path final = target / entry.relative;
        std::error_code ec;
        if (entry.folder) {
            if (!makeFolders(final)) ec = std::make_error_code(std::errc::not_a_directory);
        } else if (makeFolders(final.parent_path())) {
            // Replaces a file already at that path. Files in the target that the archive does not
            // name are left alone.
            fs::rename(staging / entry.relative, final, ec);
            // Listed only once moved, so after a failure the result still tells which files are
            // already in place.
            if (!ec) result.files.push_back(entry.relative.generic_string());
        } else {
            ec = std::make_error_code(std::errc::not_a_directory);
        }
        if (ec) {
            dropStaging();
            result.error = "cannot move " + entry.relative.generic_string() + " into place: " + ec.message();
            ENGINE_LOG(Warn) << "unzip failed: " << result.error;
            return result;
        }
    }
    // By now only the emptied folders are left in staging.
    dropStaging();
    result.ok = true;
    return result;
}

}  // namespace engine
