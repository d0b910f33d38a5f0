#pragma once

// The note view's name for Legibility.h, until it includes that header itself.
#include "ui/theme/Legibility.h"
