#pragma once
// Builds small zip archives for tests with libzip, including entries no honest tool
// would write (absolute names, "..", symbolic links).

#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

namespace zipfixture {

struct Entry {
    enum Kind { File, Folder, Link };
    std::string name;
    std::string data;  // file content, or the link target
    Kind kind = File;
    bool stored = false;  // no compression, so tests can damage the bytes in place
};

inline bool makeZip(const std::string& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const Entry& e : entries) {
        zip_int64_t index;
        if (e.kind == Entry::Folder) {
            index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(zip);
            return false;
        }
        if (e.stored) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (e.kind == Entry::Link)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(zip) == 0) return true;
    zip_discard(zip);
    return false;
}

}  // namespace zipfixture
