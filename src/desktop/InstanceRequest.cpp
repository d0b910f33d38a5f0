/*
 * Turns an InstanceRequest into a line of JSON and back, and decides what a toggle does to the
 * panel. Encoder and decoder share the key constants, but the request words are spelled out in
 * both, so a new kind needs a branch in each.
 */
#include "desktop/InstanceRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavrine {

namespace {
const QString requestKey = u"request"_qs;
const QString pathKey = u"path"_qs;
} // namespace

PanelToggle panelToggle(bool panelShown, bool panelActive) {
    return panelShown && panelActive ? PanelToggle::hide : PanelToggle::show;
}

QByteArray encodeRequest(const InstanceRequest& request) {
    QJsonObject object;
    switch (request.kind) {
    case InstanceRequest::Kind::show:
        object.insert(requestKey, u"show"_qs);
        break;
    case InstanceRequest::Kind::toggle:
        object.insert(requestKey, u"toggle"_qs);
        break;
    case InstanceRequest::Kind::chooseLibrary:
        object.insert(requestKey, u"library"_qs);
        object.insert(pathKey, request.path);
        break;
    }
    // Compact output has no line breaks and JSON escapes those inside strings, so even a path
    // containing one stays on a single line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<InstanceRequest> decodeRequest(QByteArrayView line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed().toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue kind = object.value(requestKey);
    // A missing or non-string value equals none of these words and falls through to the final
    // nullopt.
    if (kind == u"show"_qs)
        return InstanceRequest{InstanceRequest::Kind::show, {}};
    if (kind == u"toggle"_qs)
        return InstanceRequest{InstanceRequest::Kind::toggle, {}};
    if (kind == u"library"_qs) {
        const QJsonValue path = object.value(pathKey);
        // The path must be a non-empty string; whether the folder exists is not checked here.
        if (!path.isString() || path.toString().isEmpty())
            return std::nullopt;
        return InstanceRequest{InstanceRequest::Kind::chooseLibrary, path.toString()};
    }
    return std::nullopt;
}

} // namespace tavrine
