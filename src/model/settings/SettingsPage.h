#pragma once

// The settings window's pages and legal documents: their raw values, titles and symbols.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrine {

enum class SettingsPage { general, appearance, plugins };

inline constexpr SettingsPage allSettingsPages[] = {SettingsPage::general, SettingsPage::appearance,
                                                    SettingsPage::plugins};

QString rawValue(SettingsPage page);
// Exactly the three raw values; none for anything else.
std::optional<SettingsPage> settingsPageFromRaw(QStringView raw);
QString title(SettingsPage page);
QString symbol(SettingsPage page);

enum class LegalDocument { privacyPolicy, openSourceNotices };

QString rawValue(LegalDocument document);
QString title(LegalDocument document);
QString subtitle(LegalDocument document);
QString symbol(LegalDocument document);
// The text file's name among the resources, under legal/ ("PrivacyPolicy.txt").
QString resourceFileName(LegalDocument document);

// The document's text, read from the resource folder each time; its title and " could not be loaded."
// when there is no resource folder or the file is missing, unreadable or not UTF-8.
QString legalDocumentText(LegalDocument document, const QString& resourceRoot);

} // namespace tavrine
