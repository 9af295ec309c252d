/*
 * Hands out one process-wide Network, built on the first call.
 */
#include "engine/Network.h"

namespace engine {

Network& Network::shared() {
    static Network network;
    return network;
}

}  // namespace engine
