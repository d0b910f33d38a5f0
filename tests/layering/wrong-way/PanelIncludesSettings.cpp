// Built against the panel this must fail: the features sit side by side and never include each other.

#include "ui/settings/SettingsView.h"
