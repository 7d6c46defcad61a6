#include "objectlayer/persistence/ZYRStreamWriter.h"

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

std::shared_ptr<ZYRStreamWriter> ZYRStreamWriter::initwithBigString(std::shared_ptr<ZYRBigString> target) {
    auto writer = std::make_shared<ZYRStreamWriter>();
    writer->setBigInput(std::move(target));
    return writer;
}

void ZYRStreamWriter::write(std::u16string_view text) {
    sb_.append(text);
    if (sb_.size() >= kCommitSize)
        commitBuffer();
}

void ZYRStreamWriter::commitBuffer() {
    if (!bigInput_)
        throw ZYRPersistenceException(0, std::u16string(u"ZYRStreamWriter has no large string to write into"));
    // The buffer is handed over whole; a new one starts only when the handle took it.
    bigInput_->write(sb_);
    sb_.clear();
}

}  // namespace objectlayer
