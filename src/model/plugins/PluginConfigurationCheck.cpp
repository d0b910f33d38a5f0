/*
 * Tests a plugin's setting values one by one and reports the first bad one by throwing. Each value
 * passes the size limit, then the blank test, then the rule of its kind, so the later steps can
 * rely on a value that is bounded and not blank. The trimmed text serves the blank, boolean and
 * number tests, the untrimmed value the size and choice tests.
 */
#include "model/plugins/PluginConfigurationCheck.h"

#include "core/plugins/PluginSystemError.h"
#include "core/text/Text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tavrine {
namespace {

// Whether the whole text reads as one finite floating-point number in the POSIX locale.
bool isFiniteNumber(const QString& text) {
    // Created once and kept for the life of the process. Under the process locale a decimal comma
    // could make "1.5" stop after the "1".
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray utf8 = text.toUtf8();
    const char* begin = utf8.constData();
    char* end = nullptr;
    // For "12abc" the end lands after two of five bytes, so the text is refused. "inf", "nan" and
    // the infinity that "1e999" overflows to are read whole, and isfinite refuses them.
    const double value = strtod_l(begin, &end, posix);
    // The end is compared with the size, not with a terminating zero: a value may hold U+0000.
    return end == begin + utf8.size() && end != begin && std::isfinite(value);
}

} // namespace

void validatePluginConfiguration(const InstalledPlugin& plugin) {
    for (const PluginSettingDefinition& setting : plugin.manifest.settings) {
        const QString value = plugin.settingValue(setting);
        if (value.toUtf8().size() > maximumSettingValueBytes)
            throw PluginSystemError::invalidManifest(setting.title + u" is larger than 256 KB."_qs);
        const QString trimmed = text::trimmed(value);
        if (trimmed.isEmpty()) {
            if (setting.isRequired)
                throw PluginSystemError::invalidManifest(u"Configure "_qs + setting.title +
                                                         u" before enabling this plugin."_qs);
            // Skips the kind's rule, which would refuse a blank number or boolean.
            continue;
        }
        switch (setting.kind) {
        case PluginSettingKind::string:
            break;
        case PluginSettingKind::boolean: {
            const QString word = text::lower(trimmed);
            if (word != u"true"_qs && word != u"false"_qs)
                throw PluginSystemError::invalidManifest(setting.title + u" must be true or false."_qs);
            break;
        }
        case PluginSettingKind::number:
            if (!isFiniteNumber(trimmed))
                throw PluginSystemError::invalidManifest(setting.title + u" must be a finite number."_qs);
            break;
        case PluginSettingKind::choice: {
            // Compared untrimmed, so " fast" does not match "fast". Normalizing both sides lets a
            // composed "é" equal an "e" with a combining accent.
            const QString chosen = text::nfc(value);
            const bool listed =
                std::any_of(setting.choices.cbegin(), setting.choices.cend(),
                            [&](const QString& choice) { return text::nfc(choice) == chosen; });
            if (!listed)
                throw PluginSystemError::invalidManifest(u"Choose a valid value for "_qs + setting.title +
                                                         u"."_qs);
            break;
        }
        }
    }
}

} // namespace tavrine
