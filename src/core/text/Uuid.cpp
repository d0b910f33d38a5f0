#include "core/text/Uuid.h"

#include <QUuid>

namespace tavrine {

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tavrine
