// Reply bodies as the account API client reads them: decoding by the declared
// character set, lenient JSON, the error message and the server array.
#include "api_replies.h"
#include "api_service.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

// Each input picks one of six content types and uses the remaining bytes as the body; std::abort
// marks a broken property: an extracted message that is empty, a found list that is not an array,
// or more servers mapped than the array has items.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char *const contentTypes[] = {"application/json",
                                               "application/json; charset=utf-8",
                                               "text/html",
                                               "application/json; charset=\"ISO-8859-1\"",
                                               "text/plain; charset=utf-16",
                                               "application/json; charset=bogus"};
    const QString contentType = QString::fromLatin1(in.PickValueInArray(contentTypes));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    QString body;
    try {
        body = ApiReplies::decodeBody(QByteArray::fromStdString(bytes), contentType);
    } catch (const std::exception &) {
        return 0;
    }
    const auto decoded = ApiReplies::_tryDecode(body);
    // The possibly empty decode result is passed in as well, so _extractMessage is also checked on
    // input that did not decode.
    if (const auto message = ApiReplies::_extractMessage(decoded); message && message->isEmpty())
        std::abort();
    if (!decoded)
        return 0;
    const Json *items = ApiReplies::_extractList(*decoded);
    if (!items)
        return 0;
    if (!items->is_array())
        std::abort();
    const auto servers = ApiReplies::_parseServerList(*items);
    if (servers.size() > qsizetype(items->size()))
        std::abort();
    return 0;
}
