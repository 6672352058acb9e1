/*
 * Adapts the DPAPI seal and unseal calls to QByteArray: the input bytes are read through a view,
 * and the result is copied into a new QByteArray.
 */
#include "dpapi_token_sealer.h"

#include "dpapi_seal.h"

#include <algorithm>

QByteArray DpapiTokenSealer::seal(const QByteArray &plain)
{
    const std::string sealed = korvi::win::dpapiSeal(std::string_view(plain.constData(), size_t(plain.size())));
    return QByteArray(sealed.data(), qsizetype(sealed.size()));
}

std::optional<QByteArray> DpapiTokenSealer::unseal(const QByteArray &sealed)
{
    std::optional<std::string> plain = korvi::win::dpapiUnseal(std::string_view(sealed.constData(), size_t(sealed.size())));
    if (!plain)
        return std::nullopt;
    QByteArray bytes(plain->data(), qsizetype(plain->size()));
    // The plain token's std::string is zeroed before it is destroyed, so the returned QByteArray
    // is the only copy left.
    std::fill(plain->begin(), plain->end(), '\0');
    return bytes;
}
