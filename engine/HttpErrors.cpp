// How a reply of Qt Network ended, in the numbers of Qt 4's QHttp, so that
// the device log reads as it did with the old client.
#include "engine/HttpClient.h"

#include <QNetworkReply>

namespace {

struct ErrorMapping {
    QNetworkReply::NetworkError reply;
    HttpClient::Error http;
};

// Transfer failures that QHttp knew by a number of its own.
constexpr ErrorMapping kTransferErrors[] = {
    {QNetworkReply::NoError, HttpClient::NoError},
    {QNetworkReply::ConnectionRefusedError, HttpClient::ConnectionRefused},
    {QNetworkReply::ProxyConnectionRefusedError, HttpClient::ConnectionRefused},
    {QNetworkReply::HostNotFoundError, HttpClient::HostNotFound},
    {QNetworkReply::ProxyNotFoundError, HttpClient::HostNotFound},
    {QNetworkReply::RemoteHostClosedError, HttpClient::UnexpectedClose},
    {QNetworkReply::ProxyConnectionClosedError, HttpClient::UnexpectedClose},
    {QNetworkReply::OperationCanceledError, HttpClient::Aborted},
    {QNetworkReply::AuthenticationRequiredError, HttpClient::AuthenticationRequiredError},
    {QNetworkReply::ProxyAuthenticationRequiredError, HttpClient::ProxyAuthenticationRequiredError},
    {QNetworkReply::ProtocolFailure, HttpClient::InvalidResponseHeader},
};

// Qt Network turns an answer's 4xx or 5xx status into an error of these two
// ranges; QHttp saw a complete answer there.
bool IsStatusError(int error) {
    const bool content = error >= QNetworkReply::ContentAccessDenied &&
                         error <= QNetworkReply::UnknownContentError &&
                         error != QNetworkReply::AuthenticationRequiredError;
    const bool server =
        error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return content || server;
}

} // namespace

HttpClient::Error HttpErrorOfReply(int networkError, bool answered, qint64 announced,
                                   qint64 received) {
    if (answered && IsStatusError(networkError))
        return HttpClient::NoError;
    // The answer ended before the length its header announced.
    if (networkError != QNetworkReply::NoError && answered && announced >= 0 &&
        received < announced)
        return HttpClient::WrongContentLength;
    for (const ErrorMapping& mapping : kTransferErrors)
        if (mapping.reply == networkError)
            return mapping.http;
    return HttpClient::UnknownError;
}
