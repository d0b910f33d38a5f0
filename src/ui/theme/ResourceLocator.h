#pragma once

#include <QString>
#include <QStringView>

namespace tavrine::ResourceLocator {

// The folder that holds the application's resources (ThemeTextures/, ThemeSprites/, BadgeThemes/,
// symbols/, icons/), found once: TAVRINE_RESOURCE_DIR when set, else share/tavrine/resources beside an
// installed program, else the source tree's resources/ for a program run from the build tree. Empty
// when none of them exists.
QString root();

// Points every later lookup at another folder (tests use a copy of the resources); an empty folder
// finds the root again as above.
void setRoot(const QString& folder);

// root() + "/" + relative, without checking that it exists.
QString path(QStringView relative);

} // namespace tavrine::ResourceLocator
