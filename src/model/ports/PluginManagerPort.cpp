/*
 * Turns an automation trigger into its text form; a value outside the enum gives a null string.
 */
#include "model/ports/PluginManagerPort.h"

namespace tavrine {

QString rawValue(AutomationTrigger trigger) {
    switch (trigger) {
    case AutomationTrigger::appLaunch:
        return u"app-launch"_qs;
    case AutomationTrigger::libraryChanged:
        return u"library-changed"_qs;
    }
    return {};
}

} // namespace tavrine
