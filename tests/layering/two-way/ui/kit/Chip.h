#pragma once

// A kit widget that reaches up into the panel: what the include check must find.

#include "ui/panel/Row.h"
