/*
 * Cuts the notes just behind the first full-width colon, even when an ASCII colon stands earlier:
 * "v2:a：b" gives "v2:a：" and "b".
 */
#include "update/UpdateNotes.h"

UpdateNotes splitUpdateNotes(const std::string& notes) {
    static const std::string kWideColon = "：";
    std::size_t end = notes.find(kWideColon);
    if (end != std::string::npos) {
        end += kWideColon.size();
    } else {
        end = notes.find(':');
        if (end == std::string::npos) return {"", notes};
        end += 1;
    }
    return {notes.substr(0, end), notes.substr(end)};
}
