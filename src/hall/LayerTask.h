#pragma once
// The task screen on a page: 1 daily, 2 achievements, 3 invite; its pages come with the tasks.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerTask : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerTask> create(int page = 1);
    explicit LayerTask(int page);
    int page() const { return page_; }

private:
    int page_;
};
