// The zenity adapter moved to the shared platform layer (the launcher's pickers use it too).
#pragma once

#include "platform/zenity_picker.h"
