#include "hall/LayerTask.h"

std::shared_ptr<LayerTask> LayerTask::create(int page) { return std::make_shared<LayerTask>(page); }

LayerTask::LayerTask(int page) : PlainScreen("任务"), page_(page) {}
