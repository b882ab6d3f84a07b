#include "lan/admin_auth.h"

#include "lan/json_read.h"

namespace quillarene {

std::optional<AdminConfig> AdminConfig::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue user = o.value("user"), salt = o.value("salt"), hash = o.value("hash"),
                     iter = o.value("iter");
    if (!user.isString() || !salt.isString() || !hash.isString() || !isJsonInteger(iter))
        return std::nullopt;
    return AdminConfig{user.toString(), salt.toString(), hash.toString(),
                       iter.toVariant().toLongLong()};
}

OrderedJsonObject AdminConfig::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("user", user).add("salt", salt).add("hash", hash).add("iter", iter);
    return o;
}

}  // namespace quillarene
