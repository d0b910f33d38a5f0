// The settings window's pages by raw value, and the legal documents read from a resource folder.

#include "model/settings/SettingsPage.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(SettingsPageTest, RawValuesReadBackExactly) {
    for (SettingsPage page : allSettingsPages)
        EXPECT_EQ(settingsPageFromRaw(rawValue(page)), page);
    for (const QString& raw : {u"General"_qs, u" general"_qs, u""_qs, u"plugin"_qs})
        EXPECT_EQ(settingsPageFromRaw(raw), std::nullopt) << raw.toStdString();
    EXPECT_EQ(symbol(SettingsPage::plugins), u"puzzlepiece.extension"_qs);
}

// A copy of the shipped legal texts, which a test may take away or spoil.
class LegalTextTest : public ::testing::Test {
protected:
    LegalTextTest() {
        const QString source = QStringLiteral(TAVRINE_SOURCE_DIR) + u"/resources/legal/"_qs;
        QDir().mkpath(copy.path() + u"/legal"_qs);
        for (const QString& name : {u"PrivacyPolicy.txt"_qs, u"ThirdPartyNotices.txt"_qs})
            EXPECT_TRUE(QFile::copy(source + name, copy.path() + u"/legal/"_qs + name));
    }
    QString text(LegalDocument document) const { return legalDocumentText(document, copy.path()); }
    void writeFile(const QString& path, const QByteArray& contents) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    QTemporaryDir copy;
};

TEST_F(LegalTextTest, DocumentsReadTheirTextOrSayTheyCouldNotBeLoaded) {
    EXPECT_TRUE(text(LegalDocument::privacyPolicy).startsWith(u"Tavrine Privacy Policy"_qs));
    EXPECT_TRUE(text(LegalDocument::openSourceNotices).contains(u"SQLite"_qs));

    QFile::remove(copy.path() + u"/legal/ThirdPartyNotices.txt"_qs);
    EXPECT_EQ(text(LegalDocument::openSourceNotices), u"Acknowledgements could not be loaded."_qs);

    writeFile(copy.path() + u"/legal/PrivacyPolicy.txt"_qs, QByteArray("Policy \xff\xfe broken"));
    EXPECT_EQ(text(LegalDocument::privacyPolicy), u"Privacy Policy could not be loaded."_qs)
        << "text that is not UTF-8 is not shown repaired";

    // Without a resource folder, the document is not looked for in the working folder.
    EXPECT_EQ(legalDocumentText(LegalDocument::privacyPolicy, QString()),
              u"Privacy Policy could not be loaded."_qs);
}

} // namespace
} // namespace tavrine
