#pragma once

#include "ui/kit/Chip.h"
