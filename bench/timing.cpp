#include "timing.h"

namespace valbench {

CarefulSlots gCarefulSlots;

} // namespace valbench
