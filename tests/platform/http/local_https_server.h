// A local HTTPS server for tests: a self-signed certificate made with openssl at run time and
// Python's http.server on 127.0.0.1, serving the files of a temporary folder. The certificate
// names "www.update.test" and 127.0.0.1; a client trusts it only through its CA-file option.
// The server is stopped when the object goes.
#pragma once

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport
{

class LocalHttpsServer
{
  public:
    explicit LocalHttpsServer(bool tls = true)
    {
        // Requests to the test server must not go through a proxy of the environment.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                              "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(v);
        root_ = dir_.path() + QStringLiteral("/www");
        QDir().mkpath(root_);
        cert_ = dir_.file(QStringLiteral("cert.pem"));
        key_ = dir_.file(QStringLiteral("key.pem"));
        QString out;
        const int rc =
            !tls ? 0
                 : runProgram(
                       QStringLiteral("openssl"),
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), key_, QStringLiteral("-out"), cert_,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=www.update.test"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=DNS:www.update.test,IP:127.0.0.1")},
                       &out, 60000);
        if (rc != 0) {
            ADD_FAILURE() << "openssl: " << out.toStdString();
            return;
        }
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(systemPython(),
                    {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/http/https_server.py"), root_,
                     tls ? cert_ : QStringLiteral("-"), tls ? key_ : QStringLiteral("-")});
        if (!proc_.waitForStarted(10000)) {
            ADD_FAILURE() << "server did not start";
            return;
        }
        QByteArray line;
        for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
            proc_.waitForReadyRead(100);
            line += proc_.readAllStandardOutput();
        }
        if (!line.startsWith("PORT ")) {
            ADD_FAILURE() << "server gave no port: " << line.toStdString()
                          << proc_.readAllStandardError().toStdString();
            return;
        }
        port_ = line.mid(5).trimmed().toInt();
    }
    ~LocalHttpsServer()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    int port() const { return port_; }
    QString caFile() const { return cert_; }
    // Places a file into the served folder.
    void put(const QString& name, const QByteArray& content) const
    {
        const QString path = root_ + QLatin1Char('/') + name;
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Takes a file out of the served folder.
    void remove(const QString& name) const { QFile::remove(root_ + QLatin1Char('/') + name); }
    // Maps "www.update.test" port 443 to this server.
    QStringList connectTo(int fromPort = 443) const
    {
        return {QStringLiteral("www.update.test:") + QString::number(fromPort) +
                QStringLiteral(":127.0.0.1:") + QString::number(port_)};
    }

  private:
    TempDir dir_;
    QString root_;
    QString cert_;
    QString key_;
    QProcess proc_;
    int port_ = 0;
};

} // namespace testsupport
