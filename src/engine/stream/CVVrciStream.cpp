#include "engine/stream/CVStreamRegistry.h"
std::unique_ptr<CVStream> cvNewVrciStream(std::unique_ptr<CVStream>, CVStreamError*, const CVStreamAllocator*, void*) { return nullptr; }
