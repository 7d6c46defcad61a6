#include "objectlayer/query/metadata/ZYRClassMetaDataProtocol.h"

namespace objectlayer {

ZYRClassMetaDataProtocol::~ZYRClassMetaDataProtocol() = default;

std::u16string ZYRClassMetaDataProtocol::description() const {
    return name().value_or(u"(null)");
}

ZYREntityMetaDataProtocol::~ZYREntityMetaDataProtocol() = default;

}  // namespace objectlayer
