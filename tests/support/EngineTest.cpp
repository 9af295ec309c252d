#include "support/EngineTest.h"

namespace testsupport {

ScopedDirector::ScopedDirector(bool withRenderer) : director(engine::Director::instance()) {
    director.reset();
    director.setClock(clock);
    director.setFrameSize(director.designSize());
    if (withRenderer) director.setRenderer(&renderer);
}

ScopedDirector::~ScopedDirector() { director.reset(); }

}  // namespace testsupport
