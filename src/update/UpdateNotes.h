#pragma once
// The update notes of the version answer: a title up to and including the first full-width
// colon "：" (else the first ":"), and the rest as the body. Without a colon it is all body.

#include <string>

struct UpdateNotes {
    std::string title;
    std::string body;
};

UpdateNotes splitUpdateNotes(const std::string& notes);
