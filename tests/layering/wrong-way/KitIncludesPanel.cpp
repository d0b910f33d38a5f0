// Built against the kit alone this must fail: the kit sits below the panel and cannot see it.

#include "ui/panel/PanelCard.h"
