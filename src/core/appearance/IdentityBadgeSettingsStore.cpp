/*
 * Keeps the badge list as one JSON array under a single settings key, with no copy in memory
 * between calls. Loading, adding and removing all read the stored array and normalise its badges;
 * adding and removing then write the whole array back. Elements that do not decode travel through
 * that round trip in their places. A value that is no array at all stops adding and removing
 * before the write, until the list is saved or started afresh.
 */
#include "core/appearance/IdentityBadgeSettingsStore.h"

#include "core/Error.h"
#include "core/appearance/SettingsValues.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "core/text/Text.h"
#include "core/text/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace tavrine::IdentityBadgeSettingsStore {
namespace {

// One element of the stored array: a badge, or JSON that does not read as one and is carried
// along untouched so that rewriting the list never loses it.
struct StoredElement {
    // When this is empty, the element's JSON is in unreadable; write() relies on that to choose
    // what to output.
    std::optional<IdentityBadgePreset> badge;
    QJsonValue unreadable;
};

struct StoredList {
    // Check this before writing back a list that was read: when it is false, elements is empty and
    // a write would replace the stored value with "[]".
    bool readable = true; // nothing is stored, or data holding a JSON array
    std::vector<StoredElement> elements;
};

StoredList read(const QSettings& settings) {
    StoredList list;
    const std::optional<QByteArray> data = settingsData(settings, key);
    if (!data) {
        // No data can mean that the key is absent, which is a valid empty list, or that it holds
        // something other than data, which is damage. The key's presence tells them apart.
        list.readable = !settings.contains(key);
        return list;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        list.readable = false;
        return list;
    }
    for (const QJsonValue& value : document.array()) {
        StoredElement element;
        try {
            if (!value.isObject())
                throw DecodingError(u"An identity badge is not a JSON object."_qs);
            element.badge = IdentityBadgePreset::fromJson(value.toObject());
        } catch (const DecodingError&) {
            // Both the non-object case above and a failed fromJson end here, so one bad element
            // does not stop the loop.
            element.unreadable = value;
        }
        list.elements.push_back(std::move(element));
    }
    return list;
}

// The readable badges, normalised, without the invalid ones; unreadable elements stay in place.
void normalizeBadges(std::vector<StoredElement>& elements) {
    std::vector<StoredElement> kept;
    kept.reserve(elements.size());
    for (StoredElement& element : elements) {
        if (element.badge) {
            // Gives none for a blank label, which drops the element. Elements that never held a
            // badge skip this block and are kept.
            element.badge = normalized(*element.badge);
            if (!element.badge)
                continue;
        }
        kept.push_back(std::move(element));
    }
    elements = std::move(kept);
}

QList<IdentityBadgePreset> badgesOf(const std::vector<StoredElement>& elements) {
    QList<IdentityBadgePreset> badges;
    for (const StoredElement& element : elements)
        if (element.badge)
            badges.append(*element.badge);
    return badges;
}

void appendCompact(QByteArray& out, const QJsonValue& value) {
    // QJsonDocument holds arrays and objects only: write a one-element array and keep its inside.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: the value 5 is written as "[5]", and one byte from offset 1 leaves
    // "5". This relies on the compact form having no trailing newline.
    out += wrapped.sliced(1, wrapped.size() - 2);
}

void write(const std::vector<StoredElement>& elements, QSettings& settings) {
    QByteArray out = "[";
    bool first = true;
    for (const StoredElement& element : elements) {
        if (!first)
            out += ',';
        first = false;
        if (element.badge)
            element.badge->appendJson(out);
        else
            appendCompact(out, element.unreadable);
    }
    out += ']';
    settings.setValue(key, out);
}

bool isHexDigits(QStringView text) {
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

QString normalizedColor(const QString& color) {
    const QString trimmed = text::lower(text::trimmed(color));
    if (TypeBadgeDefaultsStore::supportedColors().contains(trimmed))
        return trimmed;
    // A view into trimmed, not a copy, so trimmed must outlive it. "#1A2B3C" arrives here as
    // "#1a2b3c" and is checked as "1a2b3c", but is returned with its "#". "#abc" has only three
    // digits and becomes "blue".
    const QStringView digits =
        trimmed.startsWith(u'#') ? QStringView(trimmed).sliced(1) : QStringView(trimmed);
    if (digits.size() == 6 && isHexDigits(digits))
        return trimmed;
    return u"blue"_qs;
}

} // namespace

std::optional<IdentityBadgePreset> normalized(const IdentityBadgePreset& badge) {
    const QString label = text::trimmed(badge.label);
    if (label.isEmpty())
        return std::nullopt;
    QString id = text::trimmed(badge.id);
    // A generated id lasts only if the caller stores the result; load() does not write it back.
    if (id.isEmpty())
        id = newUuidText();
    QString icon = text::trimmed(badge.icon);
    if (icon.isEmpty())
        icon = u"seal"_qs;
    std::optional<QString> imageIcon;
    if (badge.imageIcon) {
        QString path = text::trimmed(*badge.imageIcon);
        if (!path.isEmpty())
            imageIcon = std::move(path);
    }
    return IdentityBadgePreset{std::move(id), label, std::move(icon), std::move(imageIcon),
                               normalizedColor(badge.color)};
}

QList<IdentityBadgePreset> load(const QSettings& settings) {
    StoredList list = read(settings);
    normalizeBadges(list.elements);
    return badgesOf(list.elements);
}

void save(const QList<IdentityBadgePreset>& badges, QSettings& settings) {
    std::vector<StoredElement> elements;
    for (const IdentityBadgePreset& badge : badges)
        if (std::optional<IdentityBadgePreset> normal = normalized(badge))
            elements.push_back(StoredElement{std::move(normal), {}});
    // Nothing is read first, so unreadable elements and a damaged value are replaced, unlike in
    // add() and remove().
    write(elements, settings);
}

QList<IdentityBadgePreset> add(const IdentityBadgePreset& badge, QSettings& settings) {
    // Normalising first gives a badge without an id its new one before the comparison below, so it
    // is appended as a new badge.
    const std::optional<IdentityBadgePreset> normal = normalized(badge);
    StoredList list = read(settings);
    normalizeBadges(list.elements);
    if (!normal || !list.readable)
        return badgesOf(list.elements);
    // Ids on both sides are trimmed by now. Every badge with this id goes, so stored duplicates
    // collapse into the one appended next.
    std::erase_if(list.elements, [&](const StoredElement& element) {
        return element.badge && element.badge->id == normal->id;
    });
    list.elements.push_back(StoredElement{normal, {}});
    write(list.elements, settings);
    return badgesOf(list.elements);
}

QList<IdentityBadgePreset> remove(const QString& id, QSettings& settings) {
    StoredList list = read(settings);
    normalizeBadges(list.elements);
    if (!list.readable)
        return badgesOf(list.elements);
    // Stored ids were trimmed by normalizeBadges but the argument is not, so an id with
    // surrounding spaces matches nothing. Unreadable elements have no badge and are never removed
    // here.
    std::erase_if(list.elements,
                  [&](const StoredElement& element) { return element.badge && element.badge->id == id; });
    write(list.elements, settings);
    return badgesOf(list.elements);
}

bool isDamaged(const QSettings& settings) {
    return !read(settings).readable;
}

void startAfresh(QSettings& settings) {
    // Stores "[]", which reads back as a valid empty list.
    write({}, settings);
}

} // namespace tavrine::IdentityBadgeSettingsStore
