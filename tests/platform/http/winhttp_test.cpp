// The HTTP client against local servers started by the test: a Python HTTPS server with a
// self-signed certificate that only the CA-file option trusts, and a plain HTTP one.
#include "platform/http/local_https_server.h"
#include "platform/http/winhttp.h"

#include <QLoggingCategory>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using http::WINHTTP;
using testsupport::LocalHttpsServer;

namespace
{

// The fixture starts one HTTPS and one plain HTTP server for the whole suite, while each test
// builds its own clients. A property set on a client, such as a time-out or a header, therefore
// cannot leak into the next test. The servers' files are laid out once in the set-up and only read
// afterwards.
class WinHttpTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        tls = std::make_unique<LocalHttpsServer>(true);
        plain = std::make_unique<LocalHttpsServer>(false);
        QByteArray big;
        // The body comes to 58890 bytes: 5000 lines of 8 fixed bytes plus 18890 digits. That is
        // well above the limit of 1000 used further down, and each line holds "Zeile", which the
        // test of the debug output searches for.
        for (int i = 0; i < 5000; ++i)
            big += "Zeile " + QByteArray::number(i) + "\r\n";
        file = big;
        for (LocalHttpsServer* s : {tls.get(), plain.get()}) {
            s->put("file.txt", file);
            // The length 6 must be given: without it QByteArray would stop at the first zero byte
            // and the file would hold just "ab".
            s->put("nul.bin", QByteArray("ab\0cd\0", 6));
        }
    }
    static void TearDownTestSuite()
    {
        // Resetting here runs the destructors, which kill the Python processes, instead of leaving
        // that to the destruction of statics at exit.
        tls.reset();
        plain.reset();
    }
    // A client that trusts the test certificate.
    static std::unique_ptr<WINHTTP> trusted()
    {
        // Needs the TLS server of the suite, whose certificate file serves as the CA file. The
        // time-out is in seconds.
        auto c = std::make_unique<WINHTTP>();
        c->USESSL(true);
        c->CAFILE(tls->caFile());
        c->TIMEOUT(10);
        return c;
    }
    // The address is listed in the certificate's subjectAltName, so the name check passes without
    // a CONNECTTO mapping.
    static QString host() { return QStringLiteral("127.0.0.1"); }
    static quint32 port() { return static_cast<quint32>(tls->port()); }

    static inline std::unique_ptr<LocalHttpsServer> tls;
    static inline std::unique_ptr<LocalHttpsServer> plain;
    static inline QByteArray file;
};

} // namespace

TEST_F(WinHttpTest, FetchesAFileWithItsHeaderBlock)
{
    auto c = trusted();
    const QByteArray body = c->GETURL(host(), "/file.txt", port());
    EXPECT_EQ(body, file);
    EXPECT_TRUE(c->LASTREQUESTOK());
    const QByteArray h = c->RESPONSEHEADER();
    EXPECT_TRUE(h.startsWith("HTTP/1.1 200 OK\r\n")) << h.constData();
    // The announced length must match the body compared above, so header and body belong to the
    // same answer.
    EXPECT_TRUE(h.contains("Content-Length: " + QByteArray::number(file.size()) + "\r\n"));
    // The block is handed out with its closing blank line.
    EXPECT_TRUE(h.endsWith("\r\n\r\n"));
    EXPECT_GT(c->LENREADRESPONSEHEADER(), 0u);

    // The object serves a second request with the same properties; zero bytes survive.
    EXPECT_EQ(c->GETURL(host(), "/nul.bin", port()), QByteArray("ab\0cd\0", 6));
    EXPECT_EQ(c->GETURL(host(), "/empty", port()), QByteArray());
    // A failed request also gives an empty body, so only this flag tells an empty file from a
    // failure.
    EXPECT_TRUE(c->LASTREQUESTOK());
    EXPECT_TRUE(c->RESPONSEHEADER().startsWith("HTTP/1.1 200 OK"));
}

TEST_F(WinHttpTest, RefusesCertificatesItDoesNotTrust)
{
    struct Case {
        const char* name;
        bool withCa;
        QString server;
    };
    const Case cases[] = {
        {"unknown issuer", false, host()},
        {"unknown issuer, IGNORECERT set", false, host()},
        {"name not in the certificate", true, QStringLiteral("localhost")},
    };
    for (const Case& k : cases) {
        WINHTTP c;
        c.USESSL(true);
        // Set for each row, so the refusals below also show that IGNORECERT does not switch the
        // verification off.
        c.IGNORECERT(true);
        if (k.withCa)
            c.CAFILE(tls->caFile());
        EXPECT_EQ(c.GETURL(k.server, "/file.txt", port()), QByteArray()) << k.name;
        EXPECT_FALSE(c.LASTREQUESTOK()) << k.name;
        EXPECT_EQ(c.ERRORCALL(), "WinHttpSendRequest") << k.name;
        EXPECT_EQ(c.ERRORNUMBER(), 12175u) << k.name;
        EXPECT_EQ(c.ERRORMESSAGE(), "ERROR_WINHTTP_SECURE_FAILURE") << k.name;
        // The connection fails before any HTTP answer is read, so there is no header to hand out.
        EXPECT_EQ(c.RESPONSEHEADER(), QByteArray()) << k.name;
    }
}

TEST_F(WinHttpTest, RedirectsChunksAndShortBodies)
{
    auto c = trusted();
    EXPECT_EQ(c->GETURL(host(), "/redirect/file.txt", port()), file);
    // The header block is that of the final answer, not of the redirect that led to it.
    EXPECT_TRUE(c->RESPONSEHEADER().startsWith("HTTP/1.1 200 OK"));

    // A redirect from HTTPS to plain HTTP is not followed.
    EXPECT_EQ(c->GETURL(host(), "/redirect-http/file.txt", port()), QByteArray());
    EXPECT_FALSE(c->LASTREQUESTOK());

    const QByteArray chunked = c->GETURL(host(), "/chunked/file.txt", port());
    EXPECT_EQ(chunked, file);
    EXPECT_TRUE(c->LASTREQUESTOK());
    // A chunked answer announces no total length, so the client has to find the end of the body
    // from the chunks.
    EXPECT_FALSE(c->RESPONSEHEADER().contains("Content-Length"));

    // The server closes before the announced length: the read fails once, ending the request.
    const QByteArray shortBody = c->GETURL(host(), "/short/file.txt", port());
    // What arrived is still handed back after a broken transfer. A caller must therefore check
    // LASTREQUESTOK before using a body, even a non-empty one.
    EXPECT_EQ(shortBody, file);
    EXPECT_FALSE(c->LASTREQUESTOK());
    EXPECT_EQ(c->ERRORCALL(), "WinHttpReadData");
    EXPECT_EQ(c->ERRORMESSAGE(), "ERROR_WINHTTP_CONNECTION_ERROR");
    // The server promises 34 bytes more than it sends, 58924 against 58890, which is how the
    // client can tell that the body is short.
    EXPECT_TRUE(
        c->RESPONSEHEADER().contains("Content-Length: " + QByteArray::number(file.size() + 34)));
}

TEST_F(WinHttpTest, ErrorAnswersTimeOutsAndConnectFailures)
{
    auto c = trusted();
    const QByteArray page = c->GETURL(host(), "/missing.txt", port());
    EXPECT_TRUE(c->RESPONSEHEADER().startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(page.contains("404"));
    // An HTTP error status still counts as a completed request; a caller that needs the file must
    // look at the status line too.
    EXPECT_TRUE(c->LASTREQUESTOK());

    c->TIMEOUT(1);
    EXPECT_EQ(c->GETURL(host(), "/slow", port()), QByteArray());
    EXPECT_EQ(c->ERRORCALL(), "WinHttpReceiveResponse");
    EXPECT_EQ(c->ERRORNUMBER(), 12002u);
    // The header of the earlier answer stays.
    EXPECT_TRUE(c->RESPONSEHEADER().startsWith("HTTP/1.1 404 "));

    // Nobody listens on the plain server's port once it is gone: take a port of a closed one.
    quint32 closedPort = 0;
    {
        // The destructor at the end of this block kills the process and waits for it, so the port
        // is closed before the next client tries it.
        LocalHttpsServer gone(false);
        closedPort = static_cast<quint32>(gone.port());
    }
    WINHTTP d;
    EXPECT_EQ(d.GETURL(host(), "/", closedPort), QByteArray());
    EXPECT_EQ(d.ERRORCALL(), "WinHttpSendRequest");
    EXPECT_EQ(d.ERRORMESSAGE(), "ERROR_WINHTTP_CANNOT_CONNECT");

    // A server text that would change the address is refused before anything is sent.
    WINHTTP e;
    // Pasted into an address, the slash would end the host part and turn the rest into a path. The
    // port is the closed one, so an attempt to connect would show up as
    // ERROR_WINHTTP_CANNOT_CONNECT instead of the error expected here.
    EXPECT_EQ(e.GETURL("www.example.test/@127.0.0.1", "/", closedPort), QByteArray());
    EXPECT_EQ(e.ERRORNUMBER(), 12005u);
    EXPECT_EQ(e.ERRORMESSAGE(), "WINHTTP_INVALID_URL");
}

TEST_F(WinHttpTest, PortAndSchemeDecision)
{
    struct Case {
        const char* name;
        bool useSsl;
        QString server;
        int port; // -1: the TLS server's port, -2: the plain server's port
        QStringList connectTo;
        bool ok;
    };
    const Case cases[] = {
        {"port 0 with USESSL: HTTPS on 443", true, "www.update.test", 0, tls->connectTo(443), true},
        {"port 0 without USESSL: HTTP on 80", false, "www.update.test", 0, plain->connectTo(80),
         true},
        {"port 443 without USESSL: HTTPS", false, "www.update.test", 443, tls->connectTo(443),
         true},
        {"other port with USESSL: HTTPS there", true, host(), -1, {}, true},
        {"other port without USESSL: plain HTTP", false, host(), -2, {}, true},
        {"plain HTTP to an HTTPS port fails", false, host(), -1, {}, false},
    };
    for (const Case& k : cases) {
        WINHTTP c;
        c.USESSL(k.useSsl);
        c.CAFILE(tls->caFile());
        c.TIMEOUT(10);
        c.CONNECTTO(k.connectTo);
        const quint32 p = k.port == -1   ? port()
                          : k.port == -2 ? static_cast<quint32>(plain->port())
                                         : static_cast<quint32>(k.port);
        const QByteArray body = c.GETURL(k.server, "/file.txt", p);
        // Compares two truth values, so a row expected to fail passes on any body other than the
        // file.
        EXPECT_EQ(body == file, k.ok) << k.name;
    }
}

TEST_F(WinHttpTest, HeadersCredentialsAndPost)
{
    auto c = trusted();
    // The text goes out as written. "UserAgent" without a hyphen is an ordinary header of its own,
    // so it does not stand in for User-Agent, which is absent until USERAGENT is set.
    c->HEADER("UserAgent: TorvexProgramm\r\n");
    QByteArray echo = c->GETURL(host(), "/echo", port());
    EXPECT_TRUE(echo.startsWith("GET /echo HTTP/1.1")) << echo.constData();
    EXPECT_TRUE(echo.contains("UserAgent: TorvexProgramm"));
    EXPECT_FALSE(echo.contains("User-Agent:"));
    EXPECT_FALSE(echo.contains("Authorization:"));

    c->USERAGENT("Pruefung");
    // A user name without a password is enough: the credentials become "anna:", sent as
    // "YW5uYTo=".
    c->USERNAME("anna");
    echo = c->GETURL(host(), "/echo", port());
    EXPECT_TRUE(echo.contains("User-Agent: Pruefung"));
    EXPECT_TRUE(echo.contains("Authorization: Basic " + QByteArray("anna:").toBase64()));

    // Over plain HTTP the credentials stay home; the refusal is recorded, the request goes on.
    WINHTTP p;
    p.USERNAME("anna");
    p.PASSWORD("geheim");
    echo = p.GETURL(host(), "/echo", static_cast<quint32>(plain->port()));
    EXPECT_TRUE(echo.startsWith("GET /echo"));
    EXPECT_FALSE(echo.contains("Authorization:"));
    // An error call can thus be recorded although the request itself was answered.
    EXPECT_EQ(p.ERRORCALL(), "WinHttpSetCredentials");

    auto q = trusted();
    // Text set through HEADER goes out with GETURL but not with POSTURL, as the last check on this
    // echo shows.
    q->HEADER("X-Nicht-Gesendet: 1\r\n");
    echo = q->POSTURL(host(), "/echo", "a=1&b=zwei", port());
    EXPECT_TRUE(echo.startsWith("POST /echo HTTP/1.1"));
    // Both spellings are accepted, with and without the space after the colon.
    EXPECT_TRUE(echo.contains("content-type: application/x-www-form-urlencoded") ||
                echo.contains("content-type:application/x-www-form-urlencoded"));
    EXPECT_TRUE(echo.contains("Content-Length: 10"));
    EXPECT_TRUE(echo.endsWith("a=1&b=zwei"));
    EXPECT_FALSE(echo.contains("X-Nicht-Gesendet"));
    // An empty body must still announce its length, so that the server does not wait for one.
    echo = q->POSTURL(host(), "/echo", QByteArray(), port());
    EXPECT_TRUE(echo.contains("Content-Length: 0"));
}

TEST(WinHttpProperties, TimeOutsAndErrorNames)
{
    WINHTTP c;
    EXPECT_EQ(c.timeoutMs(), 0u);
    EXPECT_TRUE(c.TIMEOUT(20));
    EXPECT_EQ(c.timeoutMs(), 20000u);
    // The largest value that fits: 4294967 s are 4294967000 ms, below the 32-bit maximum of
    // 4294967295. One second more would overflow; it is refused and the earlier value stays.
    EXPECT_TRUE(c.TIMEOUT(4294967));
    EXPECT_EQ(c.timeoutMs(), 4294967000u);
    EXPECT_FALSE(c.TIMEOUT(4294968));
    EXPECT_EQ(c.timeoutMs(), 4294967000u);

    // A code without a name gives "UNKNOWN_ERROR" and the number, even for one that lies among the
    // named ones, such as 12003.
    const std::pair<quint32, const char*> names[] = {
        {5, "UNKNOWN_ERROR 5"},
        {8, "ERROR_NOT_ENOUGH_MEMORY"},
        {12005, "WINHTTP_INVALID_URL"},
        {12029, "ERROR_WINHTTP_CANNOT_CONNECT"},
        {12186, "ERROR_WINHTTP_CLIENT_CERT_NO_ACCESS_PRIVATE_KEY"},
        {12003, "UNKNOWN_ERROR 12003"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(WINHTTP::errorName(code), name);
}

namespace
{
// Qt's message handler is a plain function without a context argument, so the list it fills has to
// be reachable through a global.
QStringList* captured = nullptr;
void capture(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    // The category may be null, and it is compared by content because equal names need not share
    // an address.
    if (captured && ctx.category && QByteArray(ctx.category) == "edk.http")
        *captured << msg;
}
} // namespace

TEST_F(WinHttpTest, DebugOutputNamesTheRequestButNeverTheBody)
{
    QStringList messages;
    // Set before the handler is installed and cleared after it is removed, since the list is a
    // local of this test.
    captured = &messages;
    QLoggingCategory::setFilterRules(QStringLiteral("edk.http.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    auto c = trusted();
    EXPECT_EQ(c->GETURL(host(), "/file.txt", port()), file);
    c->TIMEOUT(1);
    c->GETURL(host(), "/slow", port());
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    captured = nullptr;

    // Stops the test here if nothing was logged, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().contains("/file.txt"));
    EXPECT_TRUE(messages.first().contains(QString::number(file.size())));
    EXPECT_TRUE(messages.filter("Error in WinHttpReceiveResponse (ERROR_WINHTTP_TIMEOUT)").size() ==
                1);
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains("Zeile")) << m.toStdString();
}

TEST_F(WinHttpTest, ABodyLargerThanTheLimitIsNotKept)
{
    struct Case {
        const char* path; // with and without an announced length
        qint64 limit;
        bool kept;
    } cases[] = {
        {"/file.txt", 1000, false},
        {"/chunked/file.txt", 1000, false},
        {"/file.txt", 0, true}, // 0: the default limit
        {"/chunked/file.txt", file.size(), true},
    };
    for (const Case& c : cases) {
        auto client = trusted();
        client->MAXBYTES(c.limit);
        const QByteArray body = client->GETURL(host(), c.path, port());
        EXPECT_EQ(client->BODYTOOLARGE(), !c.kept) << c.path << " " << c.limit;
        EXPECT_EQ(client->LASTREQUESTOK(), c.kept) << c.path << " " << c.limit;
        // A body over the limit is dropped whole, unlike a short or timed-out one, whose first
        // part is handed back. A body of exactly the limit is kept, as the last row shows.
        EXPECT_EQ(body, c.kept ? file : QByteArray()) << c.path << " " << c.limit;
        if (!c.kept) {
            EXPECT_EQ(client->ERRORMESSAGE(), "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW");
        }
    }
}

namespace
{

// A plain HTTP server on 127.0.0.1, on a thread of the test: it answers one request with a
// header that announces no length, then trickles four bytes every 200 ms. It stops when the
// client goes, when the object goes, or after `rounds` rounds, whichever comes first.
class TrickleServer
{
  public:
    // The socket is bound and listening before the thread starts, so port() is valid at once and
    // an early client waits in the queue. If a step fails, no thread runs and port() stays 0.
    explicit TrickleServer(int rounds) : rounds_(rounds)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        // The port stays 0 from the initialisation, which lets the system pick a free one;
        // getsockname then reads it back.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ADD_FAILURE() << "no listening socket";
            return;
        }
        port_ = ntohs(a.sin_port);
        // The thread holds this object's address, so the object must stay in place until the join;
        // copying is deleted.
        thread_ = std::thread([this] { serve(); });
    }
    ~TrickleServer()
    {
        // The flag comes first, or the join could wait for the remaining rounds. The listening
        // socket is closed after the join because serve() may still be polling it.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    TrickleServer(const TrickleServer&) = delete;
    TrickleServer& operator=(const TrickleServer&) = delete;

    quint32 port() const { return port_; }
    // Rounds sent before the server stopped (valid once the object went or the client left).
    int sent() const { return sent_; }

  private:
    // Waits up to 100 ms for `fd` to become readable.
    static bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        // A closed or broken connection counts as readable too; the recv that follows then reports
        // it.
        return ::poll(&p, 1, 100) > 0;
    }
    void serve()
    {
        int client = -1;
        // Waits at most about 10 s for a client, in steps of 100 ms so that a stop is noticed
        // quickly.
        for (int i = 0; i < 100 && !stop_ && client < 0; ++i)
            if (readable(fd_))
                client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        QByteArray request;
        char buf[1024];
        // Reads up to the blank line that ends the request header, giving up after 50 rounds. The
        // answer is sent even if the header is incomplete.
        for (int i = 0; i < 50 && !stop_ && !request.contains("\r\n\r\n"); ++i) {
            if (!readable(client))
                continue;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, qsizetype(n));
        }
        // Without a length and with "Connection: close", the body ends only when the connection
        // does, so the client cannot know how much is still to come.
        const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a send to a client that has left into an error; otherwise SIGPIPE
        // would end the whole test process.
        bool open = ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) > 0;
        for (int r = 0; open && !stop_ && r < rounds_; ++r) {
            open = ::send(client, "abcd", 4, MSG_NOSIGNAL) == 4;
            if (open)
                ++sent_;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ::close(client);
    }

    int fd_ = -1;
    quint32 port_ = 0;
    int rounds_;
    // These two are shared between the threads: the test sets the flag and reads the counter while
    // serve() runs.
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

} // namespace

TEST(WinHttpTrickle, ASlowServerIsCutOffByTheOverallTimeOut)
{
    // A phase time-out of 1 s and a cap of 1 KB give the whole transfer 3 s; the server would
    // trickle for 60 s (20 bytes a second passes the idle limit).
    TrickleServer server(300);
    WINHTTP c;
    c.TIMEOUT(1);
    c.MAXBYTES(1024);
    // Two phases of 1 s each, plus 1 s for 1024 bytes at 1024 bytes a second. In that time about
    // 15 rounds or 60 bytes arrive, far below the cap, so it is the time that ends the transfer
    // and not the size.
    EXPECT_EQ(c.overallTimeoutMs(), 3000);
    // What came so far is handed back, marked as incomplete.
    EXPECT_TRUE(c.GETURL(QStringLiteral("127.0.0.1"), "/version.txt", server.port())
                    .startsWith("abcdabcd"));
    EXPECT_EQ(c.ERRORMESSAGE(), "ERROR_WINHTTP_TIMEOUT");
    EXPECT_FALSE(c.LASTREQUESTOK());
    EXPECT_FALSE(c.CANCELLED());
}

TEST(WinHttpTrickle, TheCancelCheckEndsATransferAtOnce)
{
    TrickleServer server(300);
    WINHTTP c;
    // Long enough that no time-out can come first; the third round is sent after about 400 ms.
    c.TIMEOUT(60);
    // Cancelled once the body is coming.
    c.CANCELCHECK([&server] { return server.sent() >= 3; });
    // Some bytes had already come, but a cancelled transfer hands back nothing, unlike one that
    // timed out.
    EXPECT_EQ(c.GETURL(QStringLiteral("127.0.0.1"), "/version.txt", server.port()), QByteArray());
    EXPECT_TRUE(c.CANCELLED());
    EXPECT_EQ(c.ERRORMESSAGE(), "ERROR_WINHTTP_OPERATION_CANCELLED");
    EXPECT_FALSE(c.LASTREQUESTOK());
}

TEST(WinHttpProperties, TheOverallTimeOutFollowsThePhaseTimeOutAndTheSizeCap)
{
    struct Case {
        quint32 seconds;
        qint64 cap;
        qint64 ms;
    };
    // The sum is twice the phase time-out plus the cap at 1024 bytes a second: 20 s and 64 KB give
    // 40000 + 64000 ms. In the last row the cap counts as 2^40 bytes at most; multiplying the
    // largest qint64 by 1000 would overflow.
    const Case cases[] = {
        {20, 64 * 1024, 40000 + 64000}, // the update check's version file
        {0, 64 * 1024, 120000 + 64000}, // no time-out set: one minute per phase
        {5, std::numeric_limits<qint64>::max(), 10000 + (qint64(1) << 40) * 1000 / 1024},
    };
    for (const Case& k : cases) {
        WINHTTP c;
        c.TIMEOUT(k.seconds);
        c.MAXBYTES(k.cap);
        EXPECT_EQ(c.overallTimeoutMs(), k.ms) << k.seconds << " " << k.cap;
    }
}
