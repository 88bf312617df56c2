// The program's HTTP client: fetches one URL per call, synchronously, over HTTP or HTTPS, and
// hands back the whole response body. Every GETURL/POSTURL opens its transfer, reads the answer
// and closes everything again before it returns. The class shows no message; a failed step is
// recorded in ERRORCALL/ERRORNUMBER/ERRORMESSAGE (the step's name, a WinHTTP-style error code
// and its symbolic name) and written to the debug output.
//
// Promises kept whatever the properties say:
// - certificate and host-name checks of HTTPS are always on (IGNORECERT is stored only); extra
//   trust anchors come only from CAFILE;
// - credentials are sent only over HTTPS, never to another host after a redirect, and a redirect
//   never leaves HTTPS for plain HTTP;
// - response bodies never reach the debug output (only their length does);
// - a transfer that fails while reading ends with an error (no retry loop); the bytes read so
//   far are returned and LASTREQUESTOK() tells the caller that the body is incomplete;
// - a response body larger than MAXBYTES is not kept: the transfer stops, the body is empty,
//   BODYTOOLARGE() is true and the error is ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW;
// - every transfer ends within overallTimeoutMs(): the phase time-out twice (connecting, the
//   first answer) and the time MAXBYTES takes at kMinBytesPerSecond, so that a server that
//   trickles bytes cannot hold the caller without limit (error ERROR_WINHTTP_TIMEOUT);
// - a transfer whose cancel check answers true ends at once with an empty body and the error
//   ERROR_WINHTTP_OPERATION_CANCELLED.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace http
{

class WINHTTP
{
  public:
    WINHTTP();
    ~WINHTTP();
    WINHTTP(const WINHTTP&) = delete;
    WINHTTP& operator=(const WINHTTP&) = delete;

    // Closes whatever is open; the requests call it themselves.
    void CLEANUP();
    // server: host name without scheme (an explicit ":port" is accepted); path: beginning with
    // "/"; port 0: the default port of the scheme.
    QByteArray GETURL(const QString& server, const QString& path, quint32 port);
    QByteArray POSTURL(const QString& server, const QString& path, const QByteArray& data,
                       quint32 port);

    // Property writes.
    void HEADER(const QString& lines); // complete header lines, each ended by CR LF
    void IGNORECERT(bool v) { ignoreCert_ = v; }
    void PASSWORD(const QString& v) { password_ = v; }
    void PORTNUMBER(quint32 v) { portNumber_ = v; }
    // Seconds for each phase of a request; 0 = the defaults. Values of 4294968 seconds and more
    // do not fit and are refused (the time-out stays as it was; false is returned).
    bool TIMEOUT(quint32 seconds);
    void USERAGENT(const QString& v) { userAgent_ = v; }
    void USERNAME(const QString& v) { userName_ = v; }
    void USESSL(bool v) { useSsl_ = v; }

    // Additions of this implementation: a file of extra trusted certificates (PEM), and
    // host-to-address mappings ("host:port:connect-host:connect-port") for test servers.
    void CAFILE(const QString& path) { caFile_ = path; }
    void CONNECTTO(const QStringList& mappings) { connectTo_ = mappings; }
    // The largest response body a request keeps (default kDefaultMaxBytes); 0 or less restores
    // the default.
    static constexpr qint64 kDefaultMaxBytes = qint64(512) * 1024 * 1024;
    void MAXBYTES(qint64 bytes) { maxBytes_ = bytes > 0 ? bytes : kDefaultMaxBytes; }
    qint64 maxBytes() const { return maxBytes_; }
    // True when the last response body was larger than MAXBYTES.
    bool BODYTOOLARGE() const { return tooLarge_; }
    // The slowest pace the overall time-out allows for a body of MAXBYTES.
    static constexpr qint64 kMinBytesPerSecond = 1024;
    // The time a whole request may take, in milliseconds (see the promises above).
    qint64 overallTimeoutMs() const;
    // Called while a transfer runs (about once a second, and whenever bytes come or go, on the
    // calling thread); true cancels the transfer. Empty: no cancel.
    void CANCELCHECK(std::function<bool()> check) { cancelCheck_ = std::move(check); }
    // True when the last request ended because the cancel check asked for it.
    bool CANCELLED() const { return cancelled_; }

    // Property reads.
    QByteArray RESPONSEHEADER();
    quint32 LENREADRESPONSEHEADER() const { return availableLength_; }
    QString ERRORCALL() const { return errorCall_; }
    quint32 ERRORNUMBER() const { return errorNumber_; }
    QString ERRORMESSAGE() const { return errorMessage_; }
    // True when the last request ran to its end without a failure.
    bool LASTREQUESTOK() const { return lastOk_; }

    quint32 timeoutMs() const { return timeoutMs_; }
    bool ignoreCert() const { return ignoreCert_; }
    quint32 portNumber() const { return portNumber_; }

    // Symbolic name of an error code ("UNKNOWN_ERROR n" for codes outside the table).
    static QString errorName(quint32 code);

  private:
    QByteArray request(const QByteArray& verb, const QString& server, const QString& path,
                       const QByteArray* data, quint32 port);
    void setError(const QString& call, quint32 code);

    void* curl_ = nullptr; // the open request, null outside a request
    QString userName_;
    QString password_;
    QString userAgent_;
    quint32 portNumber_ = 0;
    QString errorCall_;
    quint32 errorNumber_ = 0;
    QString errorMessage_;
    bool useSsl_ = false;
    bool ignoreCert_ = false;
    quint32 timeoutMs_ = 0;
    QString header_;
    QByteArray responseHeader_;
    quint32 availableLength_ = 0;
    QString caFile_;
    QStringList connectTo_;
    bool lastOk_ = false;
    qint64 maxBytes_ = kDefaultMaxBytes;
    bool tooLarge_ = false;
    std::function<bool()> cancelCheck_;
    bool cancelled_ = false;
};

// Writes the values, joined with ", ", to the debug output (category "edk.http", off unless
// enabled). A byte text is cut at its first zero byte.
void debugOut(const QVariantList& values);
inline QVariant debugValue(const char* s)
{
    return QString::fromUtf8(s);
}
template <class T> QVariant debugValue(const T& v)
{
    return QVariant::fromValue(v);
}
template <class... T> void DEBOUT(const T&... values)
{
    debugOut(QVariantList{debugValue(values)...});
}

} // namespace http
