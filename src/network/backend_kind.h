// The two kinds of chain backend: which one answered a sync, and so where a
// payment is broadcast.
#pragma once

namespace network {

enum class BackendKind { Electrum, Esplora };

}  // namespace network
