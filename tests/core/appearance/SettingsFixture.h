#pragma once

// A settings file of its own for each test, in the INI format the application uses.

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavrine::testing {

class SettingsFixture : public ::testing::Test {
protected:
    QString settingsPath() const { return home_.filePath(u"tavrine.conf"_qs); }
    QSettings& settings() { return *settings_; }
    // Writes everything to the file and reads it back through a new object, as the next launch would.
    QSettings& reopened() {
        settings_->sync();
        settings_ = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        return *settings_;
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<QSettings> settings_ = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
};

} // namespace tavrine::testing
