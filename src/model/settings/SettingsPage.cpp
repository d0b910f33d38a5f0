/*
 * Maps the settings pages and legal documents to their fixed strings and loads a document's text
 * from disk. The raw values work in both directions, because settingsPageFromRaw searches with
 * rawValue instead of keeping a second table.
 */
#include "model/settings/SettingsPage.h"

#include <QFile>
#include <QStringDecoder>

namespace tavrine {

QString rawValue(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return u"general"_qs;
    case SettingsPage::appearance:
        return u"appearance"_qs;
    case SettingsPage::plugins:
        return u"plugins"_qs;
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return {};
}

std::optional<SettingsPage> settingsPageFromRaw(QStringView raw) {
    // A new page must also be added to allSettingsPages, or its raw value will not be recognised
    // here. The match is exact, so "General" yields none.
    for (SettingsPage page : allSettingsPages) {
        if (raw == rawValue(page))
            return page;
    }
    return std::nullopt;
}

QString title(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return u"General"_qs;
    case SettingsPage::appearance:
        return u"Appearance"_qs;
    case SettingsPage::plugins:
        return u"Plugins"_qs;
    }
    return {};
}

QString symbol(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return u"gearshape"_qs;
    case SettingsPage::appearance:
        return u"paintbrush"_qs;
    case SettingsPage::plugins:
        return u"puzzlepiece.extension"_qs;
    }
    return {};
}

QString rawValue(LegalDocument document) {
    // Whatever is not the privacy policy is taken for the notices, here and in the functions
    // below, so a third document would need each of them changed.
    return document == LegalDocument::privacyPolicy ? u"privacyPolicy"_qs : u"openSourceNotices"_qs;
}

QString title(LegalDocument document) {
    return document == LegalDocument::privacyPolicy ? u"Privacy Policy"_qs : u"Acknowledgements"_qs;
}

QString subtitle(LegalDocument document) {
    return document == LegalDocument::privacyPolicy ? u"How Tavrine handles local app data"_qs
                                                    : u"Open source notices"_qs;
}

QString symbol(LegalDocument document) {
    return document == LegalDocument::privacyPolicy ? u"hand.raised"_qs : u"doc.text"_qs;
}

QString resourceFileName(LegalDocument document) {
    return document == LegalDocument::privacyPolicy ? u"PrivacyPolicy.txt"_qs : u"ThirdPartyNotices.txt"_qs;
}

QString legalDocumentText(LegalDocument document, const QString& resourceRoot) {
    const QString unavailable = title(document) + u" could not be loaded."_qs;
    // Without this check an empty root would make the path start at /legal in the file system's
    // root.
    if (resourceRoot.isEmpty())
        return unavailable;
    QFile file(resourceRoot + u"/legal/"_qs + resourceFileName(document));
    if (!file.open(QIODevice::ReadOnly))
        return unavailable;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    // Neither step fails by itself: the decoder puts replacement characters in place of invalid
    // bytes, and readAll returns what it got before an error. Both are checked so that damaged or
    // partial text is not shown as the document.
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return unavailable;
    return text;
}

} // namespace tavrine
