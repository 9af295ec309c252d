#include "support/EngineTest.h"

#include "init.h"

namespace testsupport {

ScopedDirector::ScopedDirector(bool withRenderer) : director(engine::Director::instance()) {
    director.reset();
    director.setClock(clock);
    director.setFrameSize(director.designSize());
    if (withRenderer) director.setRenderer(&renderer);
    // The services reach the screens only through hooks that start-up fills in: every test
    // runs with that wiring, as the client does.
    init::installScreenHooks();
}

ScopedDirector::~ScopedDirector() { director.reset(); }

}  // namespace testsupport
