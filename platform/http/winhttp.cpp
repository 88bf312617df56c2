/*
 * Sends blocking GET and POST requests through libcurl and reports failures with the call names
 * and error numbers of WinHTTP. Both verbs end in request, which builds the URL, sets up a new
 * curl handle, runs the transfer and turns its outcome into the object's fields. While curl runs,
 * its callbacks collect header and body in a Transfer on request's stack and raise flags there for
 * cancellation and oversize. Those flags are looked at before curl's own result code, because a
 * stop made by a callback reaches curl as a mere abort. Settings such as time-outs, header lines
 * and credentials must be in place before the request starts.
 */
#include "platform/http/winhttp.h"

#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <mutex>

// The threshold is warning level, so the debug lines of this category stay silent until a logging
// rule enables them.
Q_LOGGING_CATEGORY(lcHttp, "edk.http", QtWarningMsg)

namespace http
{

namespace
{

// Codes of the platform's HTTP errors, as the program names them.
constexpr quint32 ERR_NOT_ENOUGH_MEMORY = 8;
constexpr quint32 ERR_INVALID_PARAMETER = 87;
constexpr quint32 ERR_TIMEOUT = 12002;
constexpr quint32 ERR_INTERNAL = 12004;
constexpr quint32 ERR_INVALID_URL = 12005;
constexpr quint32 ERR_UNRECOGNIZED_SCHEME = 12006;
constexpr quint32 ERR_NAME_NOT_RESOLVED = 12007;
constexpr quint32 ERR_LOGIN_FAILURE = 12015;
constexpr quint32 ERR_OPERATION_CANCELLED = 12017;
constexpr quint32 ERR_CANNOT_CONNECT = 12029;
constexpr quint32 ERR_CONNECTION_ERROR = 12030;
constexpr quint32 ERR_SECURE_INVALID_CA = 12045;
constexpr quint32 ERR_INVALID_SERVER_RESPONSE = 12152;
constexpr quint32 ERR_REDIRECT_FAILED = 12156;
constexpr quint32 ERR_SECURE_CHANNEL_ERROR = 12157;
constexpr quint32 ERR_SECURE_FAILURE = 12175;
// Reported when a response exceeds maxBytes_; request sets it directly, as codeOf does not yield
// it.
constexpr quint32 ERR_RESPONSE_DRAIN_OVERFLOW = 12184;

struct NamedCode {
    quint32 code;
    const char* name;
};

// Searched from the front by errorName, so the order is free but a code should stand here once. It
// also names codes that codeOf does not produce.
constexpr NamedCode ERROR_NAMES[] = {
    {8, "ERROR_NOT_ENOUGH_MEMORY"},
    {87, "ERROR_INVALID_PARAMETER"},
    {12000, "WINHTTP_ERROR_BASE"},
    {12001, "ERROR_WINHTTP_OUT_OF_HANDLES"},
    {12002, "ERROR_WINHTTP_TIMEOUT"},
    {12004, "ERROR_WINHTTP_INTERNAL_ERROR"},
    {12005, "WINHTTP_INVALID_URL"},
    {12006, "ERROR_WINHTTP_UNRECOGNIZED_SCHEME"},
    {12007, "ERROR_WINHTTP_NAME_NOT_RESOLVED"},
    {12009, "ERROR_WINHTTP_INVALID_OPTION"},
    {12011, "ERROR_WINHTTP_OPTION_NOT_SETTABLE"},
    {12012, "ERROR_WINHTTP_SHUTDOWN"},
    {12015, "ERROR_WINHTTP_LOGIN_FAILURE"},
    {12017, "ERROR_WINHTTP_OPERATION_CANCELLED"},
    {12018, "ERROR_WINHTTP_INCORRECT_HANDLE_TYPE"},
    {12019, "ERROR_WINHTTP_INCORRECT_HANDLE_STATE"},
    {12029, "ERROR_WINHTTP_CANNOT_CONNECT"},
    {12030, "ERROR_WINHTTP_CONNECTION_ERROR"},
    {12032, "ERROR_WINHTTP_RESEND_REQUEST"},
    {12037, "ERROR_WINHTTP_SECURE_CERT_DATE_INVALID"},
    {12038, "ERROR_WINHTTP_SECURE_CERT_CN_INVALID"},
    {12044, "ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED"},
    {12045, "ERROR_WINHTTP_SECURE_INVALID_CA"},
    {12057, "ERROR_WINHTTP_SECURE_CERT_REV_FAILED"},
    {12100, "ERROR_WINHTTP_CANNOT_CALL_BEFORE_OPEN"},
    {12101, "ERROR_WINHTTP_CANNOT_CALL_BEFORE_SEND"},
    {12102, "ERROR_WINHTTP_CANNOT_CALL_AFTER_SEND"},
    {12103, "ERROR_WINHTTP_CANNOT_CALL_AFTER_OPEN"},
    {12150, "ERROR_WINHTTP_HEADER_NOT_FOUND"},
    {12152, "ERROR_WINHTTP_INVALID_SERVER_RESPONSE"},
    {12153, "ERROR_WINHTTP_INVALID_HEADER"},
    {12154, "ERROR_WINHTTP_INVALID_QUERY_REQUEST"},
    {12155, "ERROR_WINHTTP_HEADER_ALREADY_EXISTS"},
    {12156, "ERROR_WINHTTP_REDIRECT_FAILED"},
    {12157, "ERROR_WINHTTP_SECURE_CHANNEL_ERROR"},
    {12166, "ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT"},
    {12167, "ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT"},
    {12169, "ERROR_WINHTTP_SECURE_INVALID_CERT"},
    {12170, "ERROR_WINHTTP_SECURE_CERT_REVOKED"},
    {12172, "ERROR_WINHTTP_NOT_INITIALIZED"},
    {12175, "ERROR_WINHTTP_SECURE_FAILURE"},
    {12176, "ERROR_WINHTTP_UNHANDLED_SCRIPT_TYPE"},
    {12177, "ERROR_WINHTTP_SCRIPT_EXECUTION_ERROR"},
    {12178, "ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR"},
    {12179, "ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE"},
    {12180, "ERROR_WINHTTP_AUTODETECTION_FAILED"},
    {12181, "ERROR_WINHTTP_HEADER_COUNT_EXCEEDED"},
    {12182, "ERROR_WINHTTP_HEADER_SIZE_OVERFLOW"},
    {12183, "ERROR_WINHTTP_CHUNKED_ENCODING_HEADER_SIZE_OVERFLOW"},
    {12184, "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW"},
    {12185, "ERROR_WINHTTP_CLIENT_CERT_NO_PRIVATE_KEY"},
    {12186, "ERROR_WINHTTP_CLIENT_CERT_NO_ACCESS_PRIVATE_KEY"},
};

// Several curl codes fall together on one number, and what has no counterpart becomes
// ERR_INTERNAL. Size-limit stops do not come through here, since request handles them before it
// asks for this mapping.
quint32 codeOf(CURLcode c)
{
    switch (c) {
    case CURLE_OUT_OF_MEMORY:
        return ERR_NOT_ENOUGH_MEMORY;
    case CURLE_URL_MALFORMAT:
        return ERR_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERR_UNRECOGNIZED_SCHEME;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERR_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERR_TIMEOUT;
    // Covers an untrusted issuer as well as a host name that does not match; a CA file that cannot
    // be loaded has its own code below.
    case CURLE_PEER_FAILED_VERIFICATION:
        return ERR_SECURE_FAILURE;
    case CURLE_SSL_CACERT_BADFILE:
        return ERR_SECURE_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return ERR_SECURE_CHANNEL_ERROR;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERR_REDIRECT_FAILED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERR_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return ERR_CONNECTION_ERROR;
    case CURLE_LOGIN_DENIED:
        return ERR_LOGIN_FAILURE;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERR_OPERATION_CANCELLED;
    default:
        return ERR_INTERNAL;
    }
}

// curl's global set-up has to be finished before a handle is made. The once flag lets objects be
// constructed on several threads at the same time: the first runs the set-up and the others wait
// for it.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, filled by the callbacks.
struct Transfer {
    QByteArray header; // header block of the newest response
    QByteArray body;
    // Stays true once a status line has come, even if the header block is never completed; request
    // uses it to name the failed phase.
    bool statusSeen = false;
    bool headersDone = false;
    bool firstChunk = true;
    // Size of the first body piece of the newest response, not the length of the whole body.
    quint32 available = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    // Borrowed from the WINHTTP object; both the pointer and the function behind it may be empty,
    // and onProgress tests for each.
    const std::function<bool()>* cancelCheck = nullptr;
    bool cancelled = false;
};

// Progress of the transfer: a non-zero answer makes curl abort it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelCheck && *t->cancelCheck && (*t->cancelCheck)())
        t->cancelled = true;
    return t->cancelled ? 1 : 0;
}

// curl hands over one header line per call, without a terminating zero, so the length must come
// from size * n. An empty line ends the block. Returning anything other than the full length would
// make curl abort.
size_t onHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    const QByteArray line(data, static_cast<qsizetype>(len));
    if (line.startsWith("HTTP/")) {
        // A new response (after a redirect or an interim answer) replaces the block.
        t->header.clear();
        t->statusSeen = true;
        t->headersDone = false;
        t->body.clear();
        t->firstChunk = true;
    }
    t->header += line;
    if (line == "\r\n" || line == "\n")
        t->headersDone = true;
    return len;
}

// Collects the body up to maxBytes inclusive: with a limit of 10 and 8 bytes held, a piece of 2 is
// taken and a piece of 3 is refused. The 0 returned then makes curl fail with a write error, and
// tooLarge tells request the real reason.
size_t onBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (t->firstChunk) {
        t->available = static_cast<quint32>(len);
        t->firstChunk = false;
    }
    if (t->body.size() + qint64(len) > t->maxBytes) {
        // More than the caller accepts: the transfer stops here.
        t->tooLarge = true;
        t->body.clear();
        return 0;
    }
    t->body.append(data, static_cast<qsizetype>(len));
    return len;
}

// A host name as the request may name it: no scheme, user part, path or blanks.
bool validServer(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') ||
            c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return false;
    return true;
}

} // namespace

// Byte arrays are shown as Latin-1 up to their first zero byte; other values use QVariant's own
// text conversion.
void debugOut(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QByteArray) {
            QByteArray b = v.toByteArray();
            const qsizetype zero = b.indexOf('\0');
            parts << QString::fromLatin1(zero >= 0 ? b.left(zero) : b);
        } else {
            parts << v.toString();
        }
    }
    qCDebug(lcHttp).noquote() << parts.join(QStringLiteral(", "));
}

WINHTTP::WINHTTP()
{
    initCurl();
}

WINHTTP::~WINHTTP()
{
    CLEANUP();
}

// Can be called repeatedly, because the pointer is cleared after the handle is released. request
// calls it before and after its work, so no connection or option carries over to the next request.
void WINHTTP::CLEANUP()
{
    if (curl_) {
        curl_easy_cleanup(static_cast<CURL*>(curl_));
        curl_ = nullptr;
    }
}

// Replaces the earlier lines; text of nothing but white space clears them. request splits the text
// at CR LF, so that is the separator to use.
void WINHTTP::HEADER(const QString& lines)
{
    header_ = lines.trimmed().isEmpty() ? QString() : lines;
}

// The limit keeps the milliseconds within 32 bits: 4294967 s gives 4294967000, while 4294968 s
// would pass 4294967295. A refused value leaves the old setting alone, and 0 brings back the
// defaults.
bool WINHTTP::TIMEOUT(quint32 seconds)
{
    if (seconds >= 4294968u)
        return false;
    timeoutMs_ = seconds * 1000u;
    return true;
}

namespace
{
// The phase time-out when TIMEOUT was not set.
constexpr qint64 kDefaultPhaseMs = 60000;
} // namespace

// Two phases plus the time a body of the largest accepted size needs at the slowest tolerated
// rate. Without TIMEOUT the first part is 2 * 60000 = 120000 ms.
qint64 WINHTTP::overallTimeoutMs() const
{
    const qint64 phase = timeoutMs_ > 0 ? qint64(timeoutMs_) : kDefaultPhaseMs;
    // A cap of a terabyte and more counts as one, which keeps the product in range.
    const qint64 body = std::min<qint64>(maxBytes_, qint64(1) << 40);
    return 2 * phase + body * 1000 / kMinBytesPerSecond;
}

// The cleaned text is written back to responseHeader_. Just spaces are trimmed, so the line ends
// that close the block remain.
QByteArray WINHTTP::RESPONSEHEADER()
{
    // Blanks at both ends and zero bytes go.
    QByteArray h = responseHeader_;
    h.replace('\0', QByteArray());
    qsizetype b = 0;
    while (b < h.size() && h[b] == ' ')
        ++b;
    qsizetype e = h.size();
    while (e > b && h[e - 1] == ' ')
        --e;
    responseHeader_ = h.mid(b, e - b);
    return responseHeader_;
}

// A code missing from the table still gives a usable text, for example 12003 becomes
// "UNKNOWN_ERROR 12003".
QString WINHTTP::errorName(quint32 code)
{
    for (const NamedCode& n : ERROR_NAMES)
        if (n.code == code)
            return QString::fromLatin1(n.name);
    return QStringLiteral("UNKNOWN_ERROR ") + QString::number(code);
}

void WINHTTP::setError(const QString& call, quint32 code)
{
    errorCall_ = call;
    errorNumber_ = code;
    errorMessage_ = errorName(code);
    DEBOUT(QStringLiteral("Error in ") + call + QStringLiteral(" (") + errorMessage_ +
           QStringLiteral(")"));
}

QByteArray WINHTTP::GETURL(const QString& server, const QString& path, quint32 port)
{
    return request("GET", server, path, nullptr, port);
}

QByteArray WINHTTP::POSTURL(const QString& server, const QString& path, const QByteArray& data,
                            quint32 port)
{
    return request("POST", server, path, &data, port);
}

// Resets the outcome flags but not the error fields, so after a success these may still describe
// an earlier failure; lastOk_ is the one to ask.
QByteArray WINHTTP::request(const QByteArray& verb, const QString& server, const QString& path,
                            const QByteArray* data, quint32 port)
{
    lastOk_ = false;
    tooLarge_ = false;
    cancelled_ = false;
    CLEANUP();
    if (!validServer(server)) {
        setError(QStringLiteral("WinHttpConnect"), ERR_INVALID_URL);
        return {};
    }
    CURL* c = curl_easy_init();
    if (!c) {
        setError(QStringLiteral("WinHttpOpen"), ERR_NOT_ENOUGH_MEMORY);
        return {};
    }
    curl_ = c;

    // Port 0 means the scheme's default; port 443 or USESSL make the request secure.
    const quint32 effectivePort = port != 0 ? port : (useSsl_ ? 443u : 80u);
    // Port 443 alone gives https, port 8443 needs useSsl_ as well, and port 0 without useSsl_
    // gives plain http.
    const bool secure = effectivePort == 443 || useSsl_;
    QString object = path.isEmpty() ? QStringLiteral("/") : path;
    if (!object.startsWith(QLatin1Char('/')))
        object.prepend(QLatin1Char('/'));
    // The percent sign is kept, so a path that is already encoded is not encoded twice. A blank
    // becomes %20 and "#" becomes %23, which keeps it from starting a fragment.
    const QByteArray encodedPath = QUrl::toPercentEncoding(object, "/?&=%:;,+-._~!$'()*@");
    QByteArray url = (secure ? "https://" : "http://") + server.toUtf8();
    if (port != 0)
        url += ':' + QByteArray::number(port);
    url += encodedPath;

    Transfer t;
    t.maxBytes = maxBytes_;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // An announced length above the limit is refused before the body comes.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    // Keeps curl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A request begun over https cannot be redirected down to http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // Certificate and host-name checks stay on whatever IGNORECERT holds.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = caFile_.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Each entry sends the connection to another host and port, while the URL, the Host header and
    // the certificate check keep the original name.
    curl_slist* connectTo = nullptr;
    QList<QByteArray> connectToText;
    for (const QString& m : connectTo_)
        connectToText << m.toUtf8();
    for (const QByteArray& m : connectToText)
        connectTo = curl_slist_append(connectTo, m.constData());
    if (connectTo)
        curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo);

    // Time-outs: connect (with name resolution), an idle limit for sending and receiving, and
    // the whole transfer.
    const long ms = timeoutMs_ > 0 ? static_cast<long>(timeoutMs_) : long(kDefaultPhaseMs);
    // At least 1, because 0 would switch the idle check off. TIMEOUT(20) gives 20 s here; without
    // a setting it is 30 s, although connecting may take 60 s.
    const long idleSeconds =
        timeoutMs_ > 0 ? std::max(1L, static_cast<long>(timeoutMs_ / 1000)) : 30L;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(overallTimeoutMs()));
    t.cancelCheck = &cancelCheck_;
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // curl calls onProgress only when this is 0, so cancelling depends on it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const QByteArray agent = userAgent_.toUtf8();
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());

    // Basic credentials only over HTTPS, and never to another host after a redirect.
    const QByteArray user = userName_.toUtf8();
    const QByteArray pass = password_.toUtf8();
    if (!user.isEmpty() || !pass.isEmpty()) {
        if (secure) {
            curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
            curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
        } else {
            // Records the error and goes on without credentials; the request itself is still sent.
            setError(QStringLiteral("WinHttpSetCredentials"), ERR_INVALID_PARAMETER);
        }
    }

    curl_slist* headers = nullptr;
    QList<QByteArray> headerLines;
    // A name with nothing after the colon removes the header curl would add itself. Without
    // "Expect:" a larger POST could wait for an interim answer first.
    headerLines << "Accept:"
                << "Expect:";
    // The lines set through HEADER go out with GET; a POST carries its fixed content type instead.
    if (data) {
        headerLines << "content-type:application/x-www-form-urlencoded";
    } else {
        for (const QString& l : header_.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (!l.trimmed().isEmpty())
                headerLines << l.toUtf8();
    }
    for (const QByteArray& l : headerLines)
        headers = curl_slist_append(headers, l.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    if (data) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The explicit size lets the data contain zero bytes. curl does not copy the data, so the
        // caller's array must live until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, data->isEmpty() ? "" : data->constData());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    Q_UNUSED(verb);

    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    // curl keeps pointers to both lists, so they may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);

    QByteArray result;
    // Without a complete header block, responseHeader_ and availableLength_ keep their earlier
    // values.
    if (t.headersDone) {
        responseHeader_ = t.header;
        availableLength_ = t.available;
        result = t.body;
    }
    if (t.cancelled) {
        cancelled_ = true;
        result.clear();
        setError(QStringLiteral("WinHttpReadData"), ERR_OPERATION_CANCELLED);
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        tooLarge_ = true;
        result.clear();
        setError(QStringLiteral("WinHttpReadData"), ERR_RESPONSE_DRAIN_OVERFLOW);
    } else if (rc != CURLE_OK) {
        // The phase is derived from progress: header complete means reading, a status line or sent
        // bytes mean receiving, otherwise sending. A refused connection has sent 0 bytes and is
        // reported as WinHttpSendRequest with 12029. The handle must still exist for this query. A
        // body received in part stays in the result, with lastOk_ false.
        long sent = 0;
        curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &sent);
        const QString call = t.headersDone                ? QStringLiteral("WinHttpReadData")
                             : (t.statusSeen || sent > 0) ? QStringLiteral("WinHttpReceiveResponse")
                                                          : QStringLiteral("WinHttpSendRequest");
        setError(call, codeOf(rc));
    } else {
        // Success means a complete response, whatever its HTTP status; a 404 counts too.
        lastOk_ = t.headersDone;
    }
    // The body itself never goes to the debug output.
    DEBOUT(QString::fromLatin1(verb), server + object, QStringLiteral("Bytes"), result.size());
    CLEANUP();
    return result;
}

} // namespace http
