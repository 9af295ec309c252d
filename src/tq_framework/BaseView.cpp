#include "tq_framework/BaseView.h"
