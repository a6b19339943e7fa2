#include "timing.h"

CarefulSlots gCarefulSlots;
